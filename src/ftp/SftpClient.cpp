/*
 * Drives an SFTP session whose blocking libssh calls all run on the worker that lives on m_thread.
 * run() queues a call there and spins a local event loop until the result comes back. Every 200 ms
 * it compares the worker's progress counter and cuts the connection after idleMs without change.
 * connectToHost chains open, acceptIdentity, authenticate and a realpath of "." that seeds m_cwd.
 * The other commands go through connectedCall and resolve names against m_cwd with remotePath.
 * m_busy refuses a second command while one is waiting.
 */
#include "ftp/SftpClient.h"

#include "ftp/KnownHosts.h"
#include "ftp/SftpWorker.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QScopedValueRollback>
#include <QTimer>

SftpClient::SftpClient(QObject *parent)
    : FileTransfer(parent)
    , m_worker(new SftpWorker)
{
    // Starts at the SSH port.
    m_port = 22;
    // Moved before the thread starts, so its queued calls and its socket notifier belong to that
    // thread.
    m_worker->moveToThread(&m_thread);
    // Queued, so log lines emitted on the worker's thread reach this thread in the order they were
    // sent.
    connect(m_worker, &SftpWorker::logLine, this, &FileTransfer::logLine, Qt::QueuedConnection);
    m_thread.setObjectName(QStringLiteral("sftp"));
    m_thread.start();
}

SftpClient::~SftpClient()
{
    // The cut makes a blocked libssh call return at once. Otherwise the blocking delete below
    // would wait for the call to time out. The worker is deleted on its own thread because its
    // notifier lives there.
    m_worker->cutOff();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

bool SftpClient::run(const std::function<bool()> &call, int idleMs)
{
    // The local event loop lets the UI run, so another command could arrive while one is waiting;
    // it is refused.
    if (m_busy)
        return fail(QStringLiteral("Клиент SFTP занят другой командой"));
    // Restores m_busy on every return path.
    const QScopedValueRollback<bool> busy(m_busy, true);
    QEventLoop loop;
    bool finished = false;
    bool ok = false;
    QString error;
    // The lambdas capture this frame's locals by reference. The loop below does not return before
    // finished is set, so the frame outlives both.
    QMetaObject::invokeMethod(
        m_worker,
        [&] {
            m_worker->beginCall();
            const bool result = call();
            // The error text is read on the worker's thread, before endCall and before the next
            // call can change it.
            const QString reason = m_worker->error();
            m_worker->endCall();
            // Queued behind the call's log lines, which therefore arrive first.
            QMetaObject::invokeMethod(
                this,
                [&, result, reason] {
                    ok = result;
                    error = reason;
                    finished = true;
                    loop.quit();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);

    // Example with idleMs 30000: a download that moves progress every second keeps pushing the
    // deadline back. Once progress stops, a tick within about 200 ms of the 30 s mark cuts the
    // connection.
    QTimer tick;
    tick.setInterval(200);
    qint64 seen = m_worker->progress();
    QDeadlineTimer deadline(idleMs);
    bool cut = false;
    connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = m_worker->progress();
        if (now != seen) {
            seen = now;
            deadline.setRemainingTime(idleMs);
        } else if (!cut && deadline.hasExpired()) {
            cut = true;
            m_worker->cutOff();
        }
    });
    tick.start();
    while (!finished)
        loop.exec();
    // A cut replaces the call's own error with the time-out, e.g. 30000 ms reads as 30 s.
    if (cut)
        return fail(QStringLiteral("Сервер не ответил за %1 с").arg(idleMs / 1000));
    // True on success; otherwise the call's error is reported through fail.
    return ok || fail(error);
}

bool SftpClient::connectedCall(const std::function<bool()> &call, int idleMs)
{
    if (!isConnected())
        return fail(QStringLiteral("Нет соединения с сервером SFTP"));
    return run(call, idleMs);
}

bool SftpClient::connectToHost()
{
    if (isConnected())
        return fail(QStringLiteral("Клиент SFTP уже подключен к серверу"));
    if (m_busy)
        return fail(QStringLiteral("Клиент SFTP занят другой командой"));
    // Clears what a lost earlier session left behind before a new one opens.
    closeSocket();
    m_error.clear();
    m_securityFailure = false;

    SftpWorker::Login login;
    login.host = m_host;
    login.port = m_port;
    login.user = m_user;
    login.password = m_password;
    // Whole seconds, at least one: 500 ms gives 1 and 15000 gives 15.
    login.timeoutSeconds = std::max(1, m_connectMs / 1000);
    login.keyFolder = m_keyFolder;
    QList<QByteArray> lines;
    QString ignored;
    // Key types already recorded for this host and port go to the worker, which asks the server
    // for them first. If the file cannot be read, the default order is used and the reason is
    // dropped.
    if (KnownHosts::read(knownHostsPath(), &lines, &ignored))
        login.knownKeyTypes = KnownHosts::keyTypes(lines, m_host, m_port);

    ServerIdentity identity;
    // The library's own connect time-out ends a silent server first.
    bool ok = run([&] { return m_worker->open(login, &identity); }, m_connectMs + 5000)
        && acceptIdentity(identity) && run([&] { return m_worker->authenticate(login); }, m_replyMs);
    QByteArray home;
    // The realpath of "." is the login directory, which becomes the starting m_cwd.
    ok = ok && run([&] { return m_worker->realPath(".", &home); }, m_replyMs);
    if (!ok) {
        // Any failed step closes the session, so isConnected() is false afterwards.
        closeSocket();
        return false;
    }
    m_cwd = home;
    return true;
}

void SftpClient::disconnectFromHost()
{
    // A polite disconnect only happens when no command is waiting; otherwise the cut below ends
    // it.
    if (!m_busy && isConnected()) {
        run(
            [&] {
                m_worker->close(true);
                return true;
            },
            m_replyMs);
    }
    closeSocket();
}

void SftpClient::closeSocket()
{
    m_worker->cutOff();
    // A call under way ends by the cut; it closes what is left itself.
    if (m_busy)
        return;
    // libssh state is touched only on the worker's thread, and this thread waits until the close
    // is done.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->close(false); }, Qt::BlockingQueuedConnection);
}

bool SftpClient::isConnected() const
{
    return m_worker->connected();
}

bool SftpClient::remotePath(const QString &name, QByteArray *path)
{
    // libssh takes C strings, so an empty name or one with NUL cannot be sent. With m_cwd
    // "/home/u", "a.txt" gives "/home/u/a.txt". With "/" it gives "/a.txt", and "/etc" stays as it
    // is.
    const QByteArray bytes = name.toUtf8();
    if (bytes.isEmpty() || bytes.contains('\0'))
        return fail(QStringLiteral("Имя \"%1\" не может быть передано серверу").arg(name));
    if (bytes.startsWith('/'))
        *path = bytes;
    else
        *path = m_cwd + (m_cwd.endsWith('/') ? "" : "/") + bytes;
    return true;
}

bool SftpClient::currentDirectory(QString *dir)
{
    if (!isConnected())
        return fail(QStringLiteral("Нет соединения с сервером SFTP"));
    *dir = QString::fromUtf8(m_cwd);
    return true;
}

bool SftpClient::changeDirectory(const QString &dir)
{
    QByteArray path;
    QByteArray real;
    // m_cwd changes only when the path resolves and is a directory. It stores the server's
    // canonical form, so ".." and links are resolved.
    if (!remotePath(dir, &path)
        || !connectedCall([&] { return m_worker->realPath(path, &real) && m_worker->isDirectory(real); }, m_replyMs))
        return false;
    m_cwd = real;
    return true;
}

bool SftpClient::makeDirectory(const QString &dir)
{
    QByteArray path;
    return remotePath(dir, &path) && connectedCall([&] { return m_worker->makeDirectory(path); }, m_replyMs);
}

bool SftpClient::listFiles(QList<FtpEntry> *entries)
{
    return connectedCall([&] { return m_worker->list(m_cwd, entries); }, m_replyMs);
}

bool SftpClient::download(const QString &remoteName, const QString &localPath)
{
    QByteArray path;
    if (!remotePath(remoteName, &path))
        return false;
    // QSaveFile writes to a temporary file, and the existing local file is replaced only by
    // commit().
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Не удается записать файл %1: %2").arg(localPath, file.errorString()));
    // The sink runs on the worker's thread while this one only waits.
    QString sinkError = QStringLiteral("Не удается записать файл %1").arg(localPath);
    // A short write returns false, which stops readFile.
    const auto sink = [&file](const char *data, qint64 size) { return file.write(data, size) == size; };
    // Without commit() the previous file stays as it was.
    if (!connectedCall([&] { return m_worker->readFile(path, sink, sinkError); }, m_dataMs)) {
        // A local write error gets its detail appended; server errors keep the message run()
        // already set.
        if (file.error() != QFileDevice::NoError)
            fail(sinkError + QStringLiteral(": ") + file.errorString());
        return false;
    }
    if (!file.commit())
        return fail(QStringLiteral("Не удается записать файл %1: %2").arg(localPath, file.errorString()));
    return true;
}

bool SftpClient::upload(const QString &localPath, const QString &remoteName)
{
    QByteArray path;
    if (!remotePath(remoteName, &path))
        return false;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Не удается открыть файл %1: %2").arg(localPath, file.errorString()));
    // The whole local file is read into memory and handed to the worker in one piece.
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Не удается прочитать файл %1: %2").arg(localPath, file.errorString()));
    // Transfers use m_dataMs as their idle limit.
    return connectedCall([&] { return m_worker->writeFile(path, data); }, m_dataMs);
}
