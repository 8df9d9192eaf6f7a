/*
 * Helpers the test server classes share for running their processes. prepare() starts a server in
 * a process group of its own. The server counts as ready either when readPort() reads the port a
 * Python server prints or when waitListening() probes the chosen port. stop() kills the whole
 * group, and killDescendants() walks /proc to reach processes that left it.
 */
#include "TestServers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace TestServers {

quint16 freePort()
{
    QTcpServer probe;
    // Port 0 lets the system pick; the probe closes when it goes out of scope, so the port is only
    // known to have been free.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray launchingUser()
{
    const passwd *user = getpwuid(geteuid());
    // If the effective uid has no passwd entry, "nobody" is returned.
    return user ? QByteArray(user->pw_name) : QByteArray("nobody");
}

QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

void prepare(QProcess &process)
{
    process.setChildProcessModifier([] { ::setsid(); });
    process.setProcessChannelMode(QProcess::SeparateChannels);
}

bool waitListening(const QProcess &process, quint16 port)
{
    // At most 50 tries of a 200 ms connect plus a 100 ms pause, about 15 s, ending early once the
    // process stops running.
    for (int i = 0; i < 50 && process.state() == QProcess::Running; ++i) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool readPort(QProcess &process, quint16 *port, QString *error)
{
    // Waits until a full line is there or the process has ended.
    while (process.state() == QProcess::Running && !process.canReadLine())
        process.waitForReadyRead(200);
    const QByteArray line = process.readLine().trimmed();
    if (line.startsWith("PORT ")) {
        *port = quint16(line.mid(5).toUInt());
        return true;
    }
    // Not a port line: gives the exiting process a moment so its error output can be quoted.
    process.waitForFinished(2000);
    *error = QString::fromLocal8Bit(line + process.readAllStandardError());
    return false;
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.waitForFinished(5000);
}

void killDescendants(qint64 pid)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, the ')' ends it.
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(child));
        // For "123 (a b) S 1 …" the text after ") " splits into "S", "1", …, so fields[1] is the
        // parent pid 1.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid) {
            // Grandchildren are killed first, found while their parent still exists.
            killDescendants(child);
            ::kill(pid_t(child), SIGKILL);
        }
    }
}

bool makeKeys(const QStringList &arguments, QString *error)
{
    QProcess maker;
    maker.start(python(), QStringList { QStringLiteral(VESTARO_TEST_KEYS) } + arguments);
    // Success needs the script to finish within 30 s with exit code 0.
    if (maker.waitForFinished(30000) && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0)
        return true;
    *error = QStringLiteral("test_keys.py %1 failed (is python3-cryptography installed?): %2")
                 .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(maker.readAllStandardError()));
    return false;
}

} // namespace TestServers
