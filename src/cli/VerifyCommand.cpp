// verify: does the exchange run what the files say? Asks it over its manager
// interface, number by number and context by context.
#include "cli/CliCommands.h"

#include "ami/AmiSession.h"
#include "ami/AmiSettings.h"
#include "cli/CliOutput.h"
#include "dialplan/DialplanFile.h"
#include "peers/NumberBase.h"
#include "verify/ExchangeClient.h"
#include "verify/FileSide.h"
#include "verify/ReloadOutcome.h"
#include "verify/VerifyRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace CliCommands {

namespace {

using CliOutput::fail;

// After a reload's answer its Reload event is waited for this long.
constexpr int kReloadEventMs = 3000;
// Used for the session's own timeouts and for the watchdog on the login answer.
constexpr int kLoginMs = 10000;

// Drives one verify run on its own event loop: login, then each queued module reload in order,
// then the file-to-exchange comparison, then logoff. m_code gathers the failures met on the way,
// and m_exit, once set, is the result run() returns.
class VerifySession : public QObject
{
public:
    VerifySession(const VerifyRequest &request, const QList<QByteArray> &reloads)
        : m_request(request)
        , m_reloads(reloads)
    {
        m_session.setTimeouts(kLoginMs, kLoginMs);
        connect(&m_session, &AmiSession::connectFailed, this, [this](const QString &reason) { end(fail(reason)); });
        connect(&m_session, &AmiSession::loginFailed, this, [this] { end(fail(QStringLiteral("Вход не выполнен"))); });
        connect(&m_session, &AmiSession::connectionLost, this, [this](const QString &reason) {
            // During logoff the exchange closes the connection, so a loss then is expected and not
            // a failure.
            if (!m_loggingOff)
                end(fail(QStringLiteral("соединение потеряно: ") + reason));
        });
        connect(&m_session, &AmiSession::loginAccepted, this, [this] {
            m_loggedIn = true;
            reloadNext();
        });
        // A close after logoff is the normal end: it finishes with the code gathered so far.
        connect(&m_session, &AmiSession::socketClosed, this, [this] {
            if (m_loggingOff)
                end(m_code);
        });
        connect(&m_client, &ExchangeClient::otherMessage, this, [this](const AmiMessage &m) { takeEvent(m); });
        connect(&m_run, &VerifyRun::finished, this, [this](const VerifyResult &result) { report(result); });
        m_eventTimer.setSingleShot(true);
        connect(&m_eventTimer, &QTimer::timeout, this, [this] { reloadDone(); });
    }

    int run(const AmiSettings &settings, bool md5)
    {
        // A login nobody answers ends like a question nobody answers.
        QTimer::singleShot(kLoginMs, this, [this] {
            // Also fires after a successful login, and is then ignored.
            if (!m_loggedIn)
                end(fail(QStringLiteral("нет ответа станции на вход за %1 с").arg(kLoginMs / 1000)));
        });
        m_session.AmiLogin(settings, md5);
        // end() may already have run inside AmiLogin, for example on a connect failure. The loop
        // is then not started, since an exit requested before exec would not stop it.
        if (m_exit < 0)
            m_loop.exec();
        return m_exit;
    }

private:
    void reloadNext()
    {
        if (m_reloads.isEmpty()) {
            // What a failed reload did not take will not come by waiting.
            m_request.pollMs = m_reloaded && m_code == CliOutput::Success ? 10000 : 0;
            m_run.start(m_request);
            return;
        }
        m_reloaded = true;
        m_module = m_reloads.takeFirst();
        // The answer and the Reload event may come in either order. Whichever arrives second calls
        // reloadDone. If the answer comes first, the timer gives the event kReloadEventMs. A lost
        // connection finishes at once.
        m_event.reset();
        m_client.ask(ExchangeClient::reloadModule(m_module), {}, [this](const ExchangeAnswer &answer) {
            m_answer = ReloadOutcome::fromAnswer(m_module, answer);
            if (m_event || answer.lost)
                reloadDone();
            else
                m_eventTimer.start(kReloadEventMs);
        });
    }

    void takeEvent(const AmiMessage &message)
    {
        const std::optional<ReloadOutcome::Outcome> outcome = ReloadOutcome::fromEvent(message);
        // Skips other messages, events for another module, and events while no reload is pending.
        if (!outcome || m_module.isEmpty() || message.value("Module") != m_module)
            return;
        m_event = outcome;
        if (m_answer) {
            m_eventTimer.stop();
            reloadDone();
        }
    }

    // The event says what the reload did; without one, the answer does.
    void reloadDone()
    {
        // If neither the event nor the answer came, a default-built Outcome is used.
        const ReloadOutcome::Outcome outcome = m_event ? *m_event : m_answer.value_or(ReloadOutcome::Outcome{});
        if (outcome.success)
            CliOutput::message(outcome.text);
        else
            m_code = fail(outcome.text);
        // Clearing the module makes takeEvent ignore a late event for the finished reload.
        m_module.clear();
        m_answer.reset();
        m_event.reset();
        reloadNext();
    }

    void report(const VerifyResult &result)
    {
        {
            // Tab-separated lines of subject, field, file value and exchange value. The block
            // closes this writer before the summary message.
            CliOutput::StandardOutput out;
            for (const Verify::Difference &d : result.differences) {
                out.put(d.subject);
                out.put("\t", 1);
                out.put(d.field);
                out.put("\t", 1);
                out.put(d.file);
                out.put("\t", 1);
                out.put(d.exchange);
                out.put("\n", 1);
            }
        }
        CliOutput::message(result.summary());
        if (!result.matches())
            m_code = CliOutput::Failure;
        // The run ends when the socket closes after logoff, not here.
        m_loggingOff = true;
        m_session.AmiLogoff();
    }

    void end(int code)
    {
        // Only the first end counts: later failures, such as the login watchdog firing afterwards,
        // change nothing.
        if (m_exit >= 0)
            return;
        m_exit = code;
        m_loop.exit(code);
    }

    AmiSession m_session;
    // Declared after m_session, and m_run after m_client, so each is built after the object it is
    // given.
    ExchangeClient m_client{&m_session};
    VerifyRun m_run{&m_client};
    VerifyRequest m_request;
    QList<QByteArray> m_reloads;
    QByteArray m_module;
    std::optional<ReloadOutcome::Outcome> m_answer;
    std::optional<ReloadOutcome::Outcome> m_event;
    QTimer m_eventTimer;
    QEventLoop m_loop;
    bool m_loggedIn = false;
    bool m_reloaded = false;
    bool m_loggingOff = false;
    int m_code = CliOutput::Success;
    // -1 means not finished. run() returns it only once set.
    int m_exit = -1;
};

} // namespace

int verify(const CliRun &run)
{
    int code = CliOutput::Success;
    CliFiles::Base base;
    if (!loadBase(run, &base, &code))
        return code;
    const ExchangeForm::Driver driver =
        base.driver == SipDriver::Pjsip ? ExchangeForm::Driver::Pjsip : ExchangeForm::Driver::ChanSip;

    QList<QByteArray> numbers;
    // With no arguments every number of the base is checked. Otherwise each argument must name a
    // section, and the first one that does not fails the whole command before any connection.
    if (run.args.arguments.isEmpty()) {
        for (const QByteArrayView number : base.numbers.numbers())
            numbers.append(number.toByteArray());
    }
    for (const QString &argument : run.args.arguments) {
        const QByteArray number = numberArgument(base, argument);
        if (base.parsed.firstSectionNamed(number) < 0)
            return numberMissing(argument);
        numbers.append(number);
    }
    VerifyRequest request;
    request.driver = driver;
    request.numbers = Verify::expectedNumbers(driver, base.parsed, numbers);
    QList<QByteArray> reloads;
    // The number module is reloaded before the dialplan module, in the order queued.
    if (run.args.has(QStringLiteral("reload")))
        reloads.append(ReloadOutcome::numberModule(driver));
    if (run.args.has(QStringLiteral("dialplan-contexts"))) {
        CliFiles::Dialplan dialplan;
        if (!loadDialplan(run, &dialplan, &code))
            return code;
        request.contexts = Verify::dialplanContexts(dialplan.contents.data);
        if (run.args.has(QStringLiteral("reload")))
            reloads.append(ReloadOutcome::kDialplanModule);
    }

    AmiSettings settings;
    bool md5 = false;
    if (!amiSettings(&settings, &md5, &code))
        return code;
    // QCoreApplication keeps argc and argv for its whole life, so they are static and outlive it.
    static int argc = 1;
    static char name[] = "vestaro-cli";
    static char *argv[] = {name, nullptr};
    // Created only after the files and manager settings were read, so those failures need no
    // application object.
    QCoreApplication app(argc, argv);
    VerifySession session(request, reloads);
    return session.run(settings, md5);
}

} // namespace CliCommands
