// vestaro-cli's AMI commands against the scripted exchange.
#include "CliRunner.h"
#include "ami/FakeAmiServer.h"
#include "support/TestSupport.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Turns C string literals, read as UTF-8, into a QStringList for data rows.
QStringList args(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list.append(QString::fromUtf8(word));
    return list;
}

// Writes amiclient.conf into the current folder, with loopback as host, the given port and md5 on
// or off, each line ended by CR LF.
void writeAmiConfig(quint16 port, bool md5)
{
    TestFiles::write(QStringLiteral("amiclient.conf"), "host = 127.0.0.1\r\nport = " + QByteArray::number(port)
                                                           + "\r\nmd5 = " + (md5 ? "on" : "off") + "\r\n");
}

// Puts the user and the secret into the child's environment so it never asks for them on a
// terminal; the default secret is the one the fake server accepts.
CliRunner::Options withLogin(const QByteArray &secret = FakeAmiServer::kSecret)
{
    CliRunner::Options options;
    options.environment.insert(QStringLiteral("VESTARO_AMI_USER"), QString::fromLatin1(FakeAmiServer::kUser));
    options.environment.insert(QStringLiteral("VESTARO_AMI_SECRET"), QString::fromLatin1(secret));
    return options;
}

// The Action header of each message the server received.
QStringList actions(const FakeAmiServer &server)
{
    QStringList out;
    // Compiled once; MultilineOption lets ^ match at the start of any line, so the first Action
    // header is captured wherever it stands.
    static const QRegularExpression action(QStringLiteral("^Action: (\\S+)"), QRegularExpression::MultilineOption);
    // A message without an Action header adds an empty string, so the list keeps one entry per
    // message.
    for (const QByteArray &message : server.messages())
        out.append(action.match(QString::fromUtf8(message)).captured(1));
    return out;
}

} // namespace

class TestCliAmi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // init and cleanup run around every row, so each row gets a fresh folder and files such as the
    // settings file written by a pjsip row do not reach the next one.
    void init() { m_dir = new WorkDir; }
    void cleanup()
    {
        delete m_dir;
        m_dir = nullptr;
    }
    void answered_data();
    void answered();
    void failures_data();
    void failures();
    void asksOnTheTerminal();

private:
    WorkDir *m_dir = nullptr;
};

void TestCliAmi::answered_data()
{
    QTest::addColumn<bool>("md5");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("command");
    // The action ID the tool sends must be below this value.
    QTest::addColumn<int>("idRange");
    // The tool's expected exit code.
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("answer"); // %1 stands for the action id

    // The answer the tool must print, with LF line ends; the fake server's first output line
    // echoes the command after "ran ".
    const QByteArray success = "Response: Success\nActionID: %1\nMessage: Command output follows\nOutput: ran ";
    QTest::newRow("reload sip, password login") << false << args({"ami", "reload", "sip"}) << QByteArray("sip reload")
                                                << 100000 << 0 << success + "sip reload\nOutput: done\n";
    QTest::newRow("reload all, MD5 login") << true << args({"ami", "reload", "all"}) << QByteArray("reload") << 100000
                                           << 0 << success + "reload\nOutput: done\n";
    QTest::newRow("reload dialplan") << false << args({"ami", "reload", "dialplan"}) << QByteArray("dialplan reload")
                                     << 100000 << 0 << success + "dialplan reload\nOutput: done\n";
    QTest::newRow("console command") << true << args({"ami", "command", "core show version"})
                                     << QByteArray("core show version") << 10000 << 0
                                     << success + "core show version\nOutput: done\n";
    // An empty command gets an error response, which is still printed on standard output, while
    // the exit code is 1 and standard error is not empty.
    QTest::newRow("refused command") << false << args({"ami", "command", ""}) << QByteArray() << 10000 << 1
                                     << QByteArray("Response: Error\nActionID: %1\nMessage: No command provided\n");
    // The number base of the driver in use: named on the line, or in Vestaro.conf.
    const QByteArray pjsipReload = "module reload res_pjsip.so";
    // --pjsip names the PJSIP base, so reload sip sends the module reload for res_pjsip.so
    // instead.
    QTest::newRow("reload sip with --pjsip") << false << args({"--pjsip", "pjsip.conf", "ami", "reload", "sip"})
                                             << pjsipReload << 100000 << 0 << success + pjsipReload + "\nOutput: done\n";
    QTest::newRow("reload sip, sip_driver=pjsip")
        << false << args({"ami", "reload", "sip", "--settings=pjsip"}) << pjsipReload << 100000 << 0
        << success + pjsipReload + "\nOutput: done\n";
    // The driver named on the command line takes precedence over the one in the settings file.
    QTest::newRow("--sip overrides sip_driver=pjsip")
        << false << args({"--sip", "sip.conf", "ami", "reload", "sip", "--settings=pjsip"}) << QByteArray("sip reload")
        << 100000 << 0 << success + "sip reload\nOutput: done\n";
}

// Logs in as the window does, prints the answer to its own action only, and logs off.
void TestCliAmi::answered()
{
    QFETCH(bool, md5);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, command);
    QFETCH(int, idRange);
    QFETCH(int, code);
    QFETCH(QByteArray, answer);

    FakeAmiServer server;
    writeAmiConfig(server.port(), md5);
    // "--settings=pjsip" stands for a Vestaro.conf that chooses PJSIP.
    if (arguments.removeAll(QStringLiteral("--settings=pjsip")) > 0)
        TestFiles::write(QStringLiteral("Vestaro.conf"), "client=off\r\nsip_base=pjsip.conf\r\nsip_driver=pjsip\r\n");
    const CliRunner::Result run = CliRunner::run(arguments, withLogin());
    QCOMPARE(run.code, code);
    // Standard error is empty exactly when the command succeeds.
    QCOMPARE(run.err.isEmpty(), code == 0);

    // An MD5 login sends Challenge before login.
    const QStringList login = md5 ? args({"Challenge", "login"}) : args({"login"});
    // QTRY lets the event loop deliver the server's pending reads; the tool must log in, send
    // exactly one Command and log off.
    QTRY_COMPARE(actions(server), login + args({"Command", "logoff"}));
    // Anchored on both ends, so the Command message may hold no other header and must end with the
    // blank line.
    const QRegularExpression sent(QStringLiteral("^Action: Command\r\nCommand: (.*)\r\nActionID: (\\d+)\r\n\r\n$"));
    // The message after the login messages is the Command.
    const QRegularExpressionMatch match = sent.match(QString::fromUtf8(server.messages()[login.size()]));
    QVERIFY(match.hasMatch());
    QCOMPARE(match.captured(1).toUtf8(), command);
    QVERIFY(match.captured(2).toInt() < idRange);
    // The %1 in the expected answer is replaced by the ID the tool sent; only the answer to that
    // action may be printed.
    QCOMPARE(QString::fromUtf8(run.out), QString::fromUtf8(answer).arg(match.captured(2)));
    // The tool closes its connection, once.
    QTRY_COMPARE(server.closedCount(), 1);
}

void TestCliAmi::failures_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("connections");

    // The login is refused on the single connection, and no Command follows.
    QTest::newRow("wrong password") << QByteArray("md5 = off") << QByteArray("wrong") << args({"ami", "reload", "sip"})
                                    << QStringLiteral("Вход не выполнен") << 1;
    // Nothing listens on the configured port, so no connection reaches the server.
    QTest::newRow("nobody listening") << QByteArray("unused") << QByteArray(FakeAmiServer::kSecret)
                                      << args({"ami", "reload", "sip"}) << QStringLiteral("в соединении отказано") << 0;
    // md5 is on but the server leaves the challenge unanswered, so the 0.5 s limit runs out and
    // its value appears in the error.
    QTest::newRow("no answer in time") << QByteArray("md5 = on") << QByteArray(FakeAmiServer::kSecret)
                                       << args({"ami", "reload", "sip", "--timeout", "0.5"})
                                       << QStringLiteral("за 0.5 с") << 1;
    // No amiclient.conf is written, so the tool lacks host and port and never connects.
    QTest::newRow("no address in amiclient.conf") << QByteArray("none") << QByteArray(FakeAmiServer::kSecret)
                                                  << args({"ami", "reload", "sip"})
                                                  << QStringLiteral("Вы не указали все необходимые параметры!") << 0;
    // A line break inside the command is refused before connecting, so no extra header can reach
    // the server.
    QTest::newRow("line break in a command") << QByteArray("md5 = off") << QByteArray(FakeAmiServer::kSecret)
                                             << QStringList{QStringLiteral("ami"), QStringLiteral("command"),
                                                            QStringLiteral("x\r\nAction: Originate")}
                                             << QStringLiteral("перевод строки") << 0;
}

void TestCliAmi::failures()
{
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, secret);
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QFETCH(int, connections);

    FakeAmiServer server;
    server.setFailDelayMs(0);
    // Leaves challenges unanswered, which only the md5 = on row reaches.
    server.setAnswerChallenge(false);
    if (config == "unused")
        writeAmiConfig(FakeAmiServer::unusedPort(), false);
    else if (config != "none")
        writeAmiConfig(server.port(), config == "md5 = on");
    const CliRunner::Result run = CliRunner::run(arguments, withLogin(secret));
    QCOMPARE(run.code, 1);
    // On failure the tool's standard error is printed with the message.
    QVERIFY2(QString::fromUtf8(run.err).contains(error), run.err.constData());
    QCOMPARE(server.connectionCount(), connections);
    // No failing case may get as far as sending a Command.
    QVERIFY(!actions(server).contains(QStringLiteral("Command")));
}

// Without the variables the name is asked on the terminal, the password with
// its echo off; without a terminal the command says what to set.
void TestCliAmi::asksOnTheTerminal()
{
    FakeAmiServer server;
    writeAmiConfig(server.port(), false);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables the tool must ask for the name and the password itself.
    environment.remove(QStringLiteral("VESTARO_AMI_USER"));
    environment.remove(QStringLiteral("VESTARO_AMI_SECRET"));

    CliRunner::Options detached;
    detached.environment = environment;
    // setsid in the child starts a new session with no controlling terminal, so the tool cannot
    // ask and must say which variable to set.
    detached.childModifier = [] { ::setsid(); };
    const CliRunner::Result noTerminal = CliRunner::run(args({"ami", "reload", "sip"}), detached);
    QCOMPARE(noTerminal.code, 1);
    QVERIFY(noTerminal.err.contains("VESTARO_AMI_USER"));
    // The tool stops before connecting.
    QCOMPARE(server.connectionCount(), 0);

    // The same under a terminal of its own. Everything the child needs is
    // made before the fork.
    const QByteArray program = VESTARO_CLI;
    // The environment strings are built before forking; envStrings owns the bytes the envp
    // pointers refer to.
    QList<QByteArray> envStrings;
    for (const QString &entry : environment.toStringList())
        envStrings.append(entry.toLocal8Bit());
    QList<char *> envp;
    for (QByteArray &entry : envStrings)
        envp.append(entry.data());
    // execve needs the pointer list ended by a null pointer.
    envp.append(nullptr);
    // Writable arrays, because argv takes char * rather than const char *.
    char name[] = "vestaro-cli", ami[] = "ami", reload[] = "reload", sip[] = "sip";
    char *argv[] = {name, ami, reload, sip, nullptr};

    int master = -1;
    // forkpty starts the child with a new pseudo-terminal as its controlling terminal and gives
    // the parent its master end.
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    QVERIFY(child >= 0);
    if (child == 0) {
        // The child only calls execve here, so nothing after the fork needs the test's own state.
        execve(program.constData(), argv, envp.data());
        // _exit when exec fails, so the child skips the test's destructors and exit handlers.
        _exit(127);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    QByteArray seen;
    // Collects all terminal output in seen and waits up to 30 s until it contains the text.
    auto readUntil = [&](const QByteArray &text) {
        return QTest::qWaitFor(
            [&] {
                char buffer[512];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    seen.append(buffer, n);
                return seen.contains(text);
            },
            30000);
    };
    QVERIFY2(readUntil("Пользователь AMI: "), seen.constData());
    // The name is typed with LF, as Enter on a terminal sends it.
    QVERIFY(::write(master, "admin\n", 6) == 6);
    QVERIFY2(readUntil("Пароль AMI: "), seen.constData());
    termios settings;
    // Waits until the tool has turned echo off on the terminal, so the password is typed only
    // after that.
    QVERIFY(QTest::qWaitFor([&] { return tcgetattr(master, &settings) == 0 && !(settings.c_lflag & ECHO); }, 10000));
    QVERIFY(::write(master, "s3cret\n", 7) == 7);
    // The answer reaching the terminal shows that the login and the command succeeded.
    QVERIFY2(readUntil("Output: done"), seen.constData());
    int status = 0;
    // waitpid with WNOHANG is polled so the event loop keeps turning while the child exits.
    QVERIFY(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 30000));
    ::close(master);
    // The child must exit normally with code 0, not die from a signal.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(seen.contains("admin")); // the name is echoed
    QVERIFY(!seen.contains("s3cret")); // the password is not
}

QTEST_GUILESS_MAIN(TestCliAmi)
#include "tst_cli_ami.moc"
