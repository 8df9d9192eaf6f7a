// The SSH connection: connecting, the server's key, the login, and the end.
#include "ftp/SftpWorker.h"

#include <QSocketNotifier>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// libssh 0.10's host key algorithms, by preference.
const QList<QByteArray> kHostKeyAlgorithms = { "ssh-ed25519", "ecdsa-sha2-nistp521", "ecdsa-sha2-nistp384",
    "ecdsa-sha2-nistp256", "rsa-sha2-512", "rsa-sha2-256" };

// The algorithms that show a key of the type known_hosts names.
QList<QByteArray> algorithmsFor(const QByteArray &keyType)
{
    // known_hosts names RSA keys "ssh-rsa", but the server shows them through rsa-sha2-512 or
    // rsa-sha2-256; other types are already algorithm names.
    if (keyType == "ssh-rsa")
        return { "rsa-sha2-512", "rsa-sha2-256" };
    return { keyType };
}

// Algorithms for known types come first, in their order, then the rest of kHostKeyAlgorithms;
// types libssh does not list are dropped. Known {"ssh-rsa"} gives
// "rsa-sha2-512,rsa-sha2-256,ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256".
// The server then shows the recorded key, not another type that would differ from the one on file.
QByteArray hostKeyPreference(const QList<QByteArray> &knownTypes)
{
    QList<QByteArray> order;
    for (const QByteArray &type : knownTypes) {
        for (const QByteArray &algorithm : algorithmsFor(type)) {
            if (kHostKeyAlgorithms.contains(algorithm) && !order.contains(algorithm))
                order.append(algorithm);
        }
    }
    for (const QByteArray &algorithm : kHostKeyAlgorithms) {
        if (!order.contains(algorithm))
            order.append(algorithm);
    }
    return order.join(',');
}

// Turns the method bits into names for the log and the failure message; the fallback word is used
// when no bits are set.
QByteArray methodNames(int methods)
{
    QList<QByteArray> names;
    if (methods & SSH_AUTH_METHOD_PUBLICKEY)
        names << "publickey";
    if (methods & SSH_AUTH_METHOD_PASSWORD)
        names << "password";
    if (methods & SSH_AUTH_METHOD_INTERACTIVE)
        names << "keyboard-interactive";
    return names.isEmpty() ? QByteArray("нет") : names.join(',');
}

} // namespace

// Closes without sending a disconnect message.
SftpWorker::~SftpWorker()
{
    close(false);
}

// Stores the message and returns false, so callers can write return fail(...).
bool SftpWorker::fail(const QString &message)
{
    m_error = message;
    return false;
}

bool SftpWorker::failSession(const QString &what)
{
    // The SSH error text is read before noteIfLost runs.
    const QString reason = m_ssh ? QString::fromUtf8(ssh_get_error(m_ssh)) : QString();
    received("SSH ошибка: " + reason.toUtf8());
    noteIfLost();
    return fail(reason.isEmpty() ? what : what + QStringLiteral(": ") + reason);
}

void SftpWorker::sent(const QByteArray &line)
{
    emit logLine(FileTransfer::LogKind::Sent, line + "\r\n");
}

void SftpWorker::received(const QByteArray &line)
{
    emit logLine(FileTransfer::LogKind::Received, line + "\r\n");
}

// Opens a new session after closing any earlier one, then connects and fills identity with the
// server's key. The key is not judged here; m_connected becomes true only once it has been read.
bool SftpWorker::open(const Login &login, ServerIdentity *identity)
{
    close(false);
    m_error.clear();
    m_ssh = ssh_new();
    if (!m_ssh)
        return fail(QStringLiteral("Не удалось начать сеанс SSH"));
    const QByteArray host = login.host.toUtf8();
    const unsigned int port = login.port;
    // libssh reads the port as unsigned int and the time-out as long, so the values are kept in
    // exactly those types.
    const long timeout = login.timeoutSeconds;
    const int quiet = SSH_LOG_NOLOG;
    const int no = 0;
    ssh_options_set(m_ssh, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(m_ssh, SSH_OPTIONS_PORT, &port);
    ssh_options_set(m_ssh, SSH_OPTIONS_USER, login.user.toUtf8().constData());
    ssh_options_set(m_ssh, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(m_ssh, SSH_OPTIONS_LOG_VERBOSITY, &quiet);
    // Each SFTP request waits for its answer: small packets must not wait for
    // the acknowledgement of the one before.
    const int yes = 1;
    ssh_options_set(m_ssh, SSH_OPTIONS_NODELAY, &yes);
    // The settings say where to connect; ~/.ssh/config does not redirect it,
    // and the trust decision is the program's own known_hosts.
    ssh_options_set(m_ssh, SSH_OPTIONS_PROCESS_CONFIG, &no);
    // Pointing both files at /dev/null keeps libssh from consulting or writing any known hosts of
    // its own.
    ssh_options_set(m_ssh, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
    ssh_options_set(m_ssh, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    ssh_options_set(m_ssh, SSH_OPTIONS_HOSTKEYS, hostKeyPreference(login.knownKeyTypes).constData());
    // An empty folder leaves libssh's default SSH directory in place.
    if (!login.keyFolder.isEmpty())
        ssh_options_set(m_ssh, SSH_OPTIONS_SSH_DIR, login.keyFolder.toUtf8().constData());

    sent("SSH connect " + host + ':' + QByteArray::number(port));
    if (ssh_connect(m_ssh) != SSH_OK)
        return failSession(QStringLiteral("Нет соединения с сервером %1:%2").arg(login.host).arg(login.port));
    {
        // m_guard is a duplicate of libssh's socket, taken under the lock. cutOff shuts the socket
        // down through it from the client's thread, so a blocked libssh call fails without libssh
        // being touched from another thread.
        const std::lock_guard<std::mutex> lock(m_guardLock);
        m_guard = ::dup(ssh_get_fd(m_ssh));
    }
    received(QByteArray(ssh_get_serverbanner(m_ssh)));

    ssh_key key = nullptr;
    if (ssh_get_server_publickey(m_ssh, &key) != SSH_OK)
        return failSession(QStringLiteral("Сервер не предъявил ключ"));
    char *base64 = nullptr;
    const int exported = ssh_pki_export_pubkey_base64(key, &base64);
    identity->kind = ServerIdentity::Kind::SshKey;
    identity->host = login.host;
    identity->port = login.port;
    // The type name that known_hosts records and compares.
    identity->keyType = ssh_key_type_to_char(ssh_key_type(key));
    identity->key = exported == SSH_OK ? QByteArray(base64) : QByteArray();
    ssh_string_free_char(base64);
    ssh_key_free(key);
    // An export failure leaves key empty, and the open fails.
    if (identity->key.isEmpty())
        return failSession(QStringLiteral("Не удалось прочитать ключ сервера"));
    received("SSH ключ сервера " + identity->keyType + ' ' + identity->fingerprint().toUtf8());
    m_connected = true;
    return true;
}

bool SftpWorker::authenticate(const Login &login)
{
    const QByteArray user = login.user.toUtf8();
    sent("SSH userauth none " + user);
    // The "none" attempt may already succeed; if it does not, the server then lists its methods.
    int rc = ssh_userauth_none(m_ssh, nullptr);
    if (rc == SSH_AUTH_ERROR)
        return failSession(QStringLiteral("Вход не выполнен"));
    // methods stays 0 when "none" succeeded, since no list is needed.
    const int methods = rc == SSH_AUTH_SUCCESS ? 0 : ssh_userauth_list(m_ssh, nullptr);
    if (rc != SSH_AUTH_SUCCESS)
        received("SSH способы входа: " + methodNames(methods));
    if (rc != SSH_AUTH_SUCCESS && (methods & SSH_AUTH_METHOD_PUBLICKEY)) {
        sent("SSH userauth publickey " + user);
        // Tries the keys from the agent and the key folder.
        rc = ssh_userauth_publickey_auto(m_ssh, nullptr, nullptr);
        if (rc == SSH_AUTH_ERROR)
            return failSession(QStringLiteral("Вход не выполнен"));
        received(rc == SSH_AUTH_SUCCESS ? "SSH ключ принят" : "SSH ни один ключ не подошёл");
    }
    const QByteArray password = login.password.toUtf8();
    // The password goes out only if it is non-empty and the server lists "password". Otherwise
    // keyboard-interactive gets the same password.
    if (rc != SSH_AUTH_SUCCESS && !password.isEmpty() && (methods & SSH_AUTH_METHOD_PASSWORD)) {
        sent("SSH userauth password " + user);
        rc = ssh_userauth_password(m_ssh, nullptr, password.constData());
        if (rc == SSH_AUTH_ERROR)
            return failSession(QStringLiteral("Вход не выполнен"));
        received(rc == SSH_AUTH_SUCCESS ? "SSH пароль принят" : "SSH пароль не принят");
    } else if (rc != SSH_AUTH_SUCCESS && !password.isEmpty() && (methods & SSH_AUTH_METHOD_INTERACTIVE)) {
        // A server that asks for the password through its own prompt.
        sent("SSH userauth keyboard-interactive " + user);
        rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
        // At most five requests: the first plus four rounds. Prompts that echo get the user name;
        // hidden prompts get the password.
        for (int round = 0; rc == SSH_AUTH_INFO && round < 4; ++round) {
            const int prompts = ssh_userauth_kbdint_getnprompts(m_ssh);
            for (int i = 0; i < prompts; ++i) {
                char echo = 0;
                ssh_userauth_kbdint_getprompt(m_ssh, unsigned(i), &echo);
                ssh_userauth_kbdint_setanswer(m_ssh, unsigned(i), echo ? user.constData() : password.constData());
            }
            rc = ssh_userauth_kbdint(m_ssh, nullptr, nullptr);
        }
        if (rc == SSH_AUTH_ERROR)
            return failSession(QStringLiteral("Вход не выполнен"));
        received(rc == SSH_AUTH_SUCCESS ? "SSH пароль принят" : "SSH пароль не принят");
    }
    // The message lists the methods the server named after the "none" attempt.
    if (rc != SSH_AUTH_SUCCESS) {
        return fail(QStringLiteral("Сервер не принял вход пользователя %1 (способы входа сервера: %2)")
                        .arg(login.user, QString::fromUtf8(methodNames(methods))));
    }

    sent("SFTP init");
    // The SFTP channel opens only after a successful login. If init fails, the session is freed
    // and the pointer cleared, so close and failSftp see no SFTP session.
    m_sftp = sftp_new(m_ssh);
    if (!m_sftp)
        return failSession(QStringLiteral("Сервер не открыл канал SFTP"));
    if (sftp_init(m_sftp) != SSH_OK) {
        const int code = sftp_get_error(m_sftp);
        sftp_free(m_sftp);
        m_sftp = nullptr;
        return failSession(QStringLiteral("Сервер не начал сеанс SFTP (код %1)").arg(code));
    }
    received("SFTP version " + QByteArray::number(m_sftp->version));
    return true;
}

// The idle watch goes first, since its handler uses m_sftp and m_ssh. Then SFTP is freed before
// SSH, and the guard is closed last under the lock, so cutOff never shuts down a closed
// descriptor.
void SftpWorker::close(bool polite)
{
    delete m_idleWatch;
    m_idleWatch = nullptr;
    if (m_sftp) {
        sftp_free(m_sftp);
        m_sftp = nullptr;
    }
    if (m_ssh) {
        if (polite && m_connected && ssh_is_connected(m_ssh)) {
            sent("SSH disconnect");
            ssh_disconnect(m_ssh);
        }
        ssh_free(m_ssh);
        m_ssh = nullptr;
    }
    m_connected = false;
    const std::lock_guard<std::mutex> lock(m_guardLock);
    if (m_guard >= 0)
        ::close(m_guard);
    m_guard = -1;
}

void SftpWorker::cutOff()
{
    // Only a shutdown: the descriptor stays open, but libssh's own descriptor shares the socket,
    // so its reads and writes fail.
    const std::lock_guard<std::mutex> lock(m_guardLock);
    if (m_guard >= 0)
        ::shutdown(m_guard, SHUT_RDWR);
}

// During a call, libssh reads the socket itself, so the idle watch is paused.
void SftpWorker::beginCall()
{
    if (m_idleWatch)
        m_idleWatch->setEnabled(false);
}

void SftpWorker::endCall()
{
    // With no session there is nothing to watch, and the notifier is dropped.
    if (!m_connected || !m_sftp) {
        delete m_idleWatch;
        m_idleWatch = nullptr;
        return;
    }
    if (!m_idleWatch) {
        // Watches the duplicated descriptor. As the worker's child, it lives on the worker's
        // thread and is freed with it.
        m_idleWatch = new QSocketNotifier(qintptr(m_guard), QSocketNotifier::Read, this);
        connect(m_idleWatch, &QSocketNotifier::activated, this, &SftpWorker::checkIdle);
    }
    m_idleWatch->setEnabled(true);
}

// The idle socket has something to read: the server's keep-alive, or its end.
void SftpWorker::checkIdle()
{
    // Kept off while polling, and turned back on only if the connection is still alive.
    m_idleWatch->setEnabled(false);
    // A zero time-out processes what has arrived, such as a keep-alive, without waiting.
    const int rc = ssh_channel_poll_timeout(m_sftp->channel, 0, 0);
    if (rc == SSH_ERROR || rc == SSH_EOF || !ssh_is_connected(m_ssh) || ssh_channel_is_closed(m_sftp->channel)) {
        m_connected = false;
        emit logLine(FileTransfer::LogKind::Note, "Сервер закрыл соединение\r\n");
        // endCall, which deletes this notifier, runs later from the event loop rather than inside
        // the notifier's own signal.
        QMetaObject::invokeMethod(this, [this] { endCall(); }, Qt::QueuedConnection);
        return;
    }
    m_idleWatch->setEnabled(true);
}

void SftpWorker::noteIfLost()
{
    // The connection counts as lost when libssh reports it disconnected or the SFTP channel
    // closed. m_connected is checked first, so the note is logged once.
    if (m_connected && m_ssh && (!ssh_is_connected(m_ssh) || (m_sftp && ssh_channel_is_closed(m_sftp->channel)))) {
        m_connected = false;
        emit logLine(FileTransfer::LogKind::Note, "Соединение с сервером потеряно\r\n");
    }
}
