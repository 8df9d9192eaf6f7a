// ami: a reload or a console command on the exchange, over its manager interface.
#include "cli/CliCommands.h"

#include "ami/AmiAnswer.h"
#include "ami/AmiConfigFile.h"
#include "ami/AmiProtocol.h"
#include "ami/AmiSession.h"
#include "cli/CliOutput.h"
#include "cli/Terminal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace CliCommands {

namespace {

using CliOutput::fail;

const QString kIncomplete = QStringLiteral("Вы не указали все необходимые параметры!");

// One login, one action, its answer and the logoff.
class AmiExchange : public QObject
{
public:
    // All signals are wired before run, and every ending goes through finish, where only the first
    // call settles the result.
    AmiExchange(const QByteArray &command, int idRange, int timeoutMs)
        : m_command(command)
        , m_idRange(idRange)
    {
        // The session timeouts and the guard timer use the same timeoutMs.
        m_session.setTimeouts(timeoutMs, timeoutMs);
        m_timer.setSingleShot(true);
        m_timer.setInterval(timeoutMs);
        // The single-shot timer is restarted at each step (login, command, logoff), so each step
        // gets the full timeout; at 10000 ms the message reads "нет ответа станции за 10 с".
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_session.closeConnection();
            finish(fail(QStringLiteral("нет ответа станции за %1 с").arg(m_timer.interval() / 1000.0)));
        });
        connect(&m_session, &AmiSession::connectFailed, this, [this](const QString &reason) { finish(fail(reason)); });
        connect(&m_session, &AmiSession::loginFailed, this,
                [this] { finish(fail(QStringLiteral("Вход не выполнен"))); });
        // A drop during the logoff is expected and ignored; socketClosed then ends the run.
        connect(&m_session, &AmiSession::connectionLost, this, [this](const QString &reason) {
            if (!m_loggingOff)
                finish(fail(QStringLiteral("соединение потеряно: ") + reason));
        });
        connect(&m_session, &AmiSession::loginAccepted, this, [this] { sendCommand(); });
        connect(&m_session, &AmiSession::linesReceived, this,
                [this](const QList<QByteArray> &lines) { takeLines(lines); });
        // Only a close after the logoff ends with the answer's code; a close before it ends
        // nothing here.
        connect(&m_session, &AmiSession::socketClosed, this, [this] {
            if (m_loggingOff)
                finish(m_answerCode);
        });
    }

    int run(const AmiSettings &settings, bool md5)
    {
        m_timer.start();
        m_session.AmiLogin(settings, md5);
        // A login that fails at once settles m_code before the loop starts; exit has no effect on
        // a loop not yet running, so exec would otherwise wait forever.
        if (m_code < 0)
            m_loop.exec();
        return m_code;
    }

private:
    void sendCommand()
    {
        // Only the first loginAccepted sends the command.
        if (m_answer)
            return;
        m_answer.emplace(m_session.AmiSendCommand(m_command, m_idRange));
        m_timer.start();
    }

    void takeLines(const QList<QByteArray> &lines)
    {
        // Acts only when feed returns true for an answer not yet complete; lines before the
        // command or after the answer are ignored.
        if (!m_answer || m_answer->isComplete() || !m_answer->feed(lines))
            return;
        QByteArray out;
        for (const QByteArray &line : m_answer->lines())
            out.append(line).append('\n');
        CliOutput::write(out);
        m_answerCode = CliOutput::Success;
        // An error answer is still printed; its code is kept and returned after the logoff.
        if (m_answer->isError())
            m_answerCode = fail(QStringLiteral("станция ответила ошибкой"));
        // The logoff goes out before the process ends.
        m_loggingOff = true;
        m_timer.start();
        m_session.AmiLogoff();
    }

    void finish(int code)
    {
        // m_code starts at -1, so only the first finish counts and later signals find it set.
        if (m_code >= 0)
            return;
        m_code = code;
        m_timer.stop();
        m_loop.exit(code);
    }

    AmiSession m_session;
    QTimer m_timer;
    QEventLoop m_loop;
    QByteArray m_command;
    int m_idRange;
    std::optional<AmiAnswer> m_answer;
    bool m_loggingOff = false;
    int m_answerCode = CliOutput::Success;
    int m_code = -1;
};

// The user name and password: from the environment, or asked on the terminal
// (the password without echo). Never from an argument.
bool credentials(AmiSettings *settings, QString *error)
{
    settings->AmiUser = qgetenv("VESTARO_AMI_USER");
    settings->AmiPassword = qgetenv("VESTARO_AMI_SECRET");
    if (settings->AmiUser.isEmpty()
        && !Terminal::ask(QStringLiteral("Пользователь AMI: "), true, &settings->AmiUser, error))
        return false;
    if (settings->AmiPassword.isEmpty()
        && !Terminal::ask(QStringLiteral("Пароль AMI: "), false, &settings->AmiPassword, error))
        return false;
    return true;
}

} // namespace

int ami(const CliRun &run)
{
    // Absent arguments read as empty and fall through to the usage messages.
    const QString action = run.args.arguments.value(0);
    const QString what = run.args.arguments.value(1);
    QByteArray command;
    int idRange = AmiSession::kReloadIdRange;
    if (action == QLatin1String("reload")) {
        static const QHash<QString, AmiProtocol::Reload> reloads = {
            {QStringLiteral("dialplan"), AmiProtocol::Reload::Dialplan},
            {QStringLiteral("sip"), AmiProtocol::Reload::Sip},
            {QStringLiteral("all"), AmiProtocol::Reload::All},
        };
        if (!reloads.contains(what))
            return CliOutput::usage(QStringLiteral("ami reload: ожидается dialplan, sip или all"), QStringLiteral("ami"));
        // "sip" reloads the number base of the driver in use.
        const AmiProtocol::Reload reload = reloads.value(what);
        // A sip reload is mapped to the reload for the driver named in the sources.
        command = AmiProtocol::reloadCommand(reload == AmiProtocol::Reload::Sip
                                                 ? AmiProtocol::numberReload(run.sources.driver)
                                                 : reload);
    } else if (action == QLatin1String("command")) {
        command = what.toUtf8();
        idRange = AmiSession::kTypedIdRange;
    } else {
        return CliOutput::usage(QStringLiteral("ami: ожидается reload или command"), QStringLiteral("ami"));
    }
    int timeoutMs = AmiSession::kDefaultTimeoutMs;
    if (run.args.has(QStringLiteral("timeout"))) {
        bool ok = false;
        const double seconds = run.args.value(QStringLiteral("timeout")).toDouble(&ok);
        // Only 0 < seconds <= 3600 passes; "2.5" gives 2500 ms, while "0" or "abc" get the usage
        // message.
        if (!ok || seconds <= 0 || seconds > 3600)
            return CliOutput::usage(QStringLiteral("--timeout: ожидается число секунд от 0 до 3600"),
                                    QStringLiteral("ami"));
        timeoutMs = int(seconds * 1000);
    }

    const AmiConfigFile::Values file = AmiConfigFile::read();
    AmiSettings settings;
    settings.AmiHost = file.host.value_or(QByteArray());
    settings.AmiPort = file.port.value_or(QByteArray());
    // Host and port come only from amiclient.conf; without either, no credentials are asked.
    if (settings.AmiHost.isEmpty() || settings.AmiPort.isEmpty())
        return fail(kIncomplete + QStringLiteral(" В amiclient.conf текущего каталога нет адреса или порта станции."));
    QString error;
    if (!credentials(&settings, &error))
        return fail(kIncomplete + QStringLiteral(" Задайте VESTARO_AMI_USER и VESTARO_AMI_SECRET (") + error
                    + QLatin1Char(')'));
    settings.AmiUser = AmiText::cut(settings.AmiUser);
    settings.AmiPassword = AmiText::cut(settings.AmiPassword);

    // QCoreApplication needs argc and argv that outlive it; the exchange's event loop, timer and
    // session need an application object, made here only once every check has passed.
    static int argc = 1;
    static char name[] = "vestaro-cli";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    AmiExchange exchange(command, idRange, timeoutMs);
    // md5 is false when the file does not set it.
    return exchange.run(settings, file.md5.value_or(false));
}

} // namespace CliCommands
