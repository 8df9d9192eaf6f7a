// The SFTP operations: paths, listings, reading, writing, folders.
#include "ftp/SftpWorker.h"

#include <QRandomGenerator>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Read buffer size and largest write piece: 65536 bytes.
constexpr qint64 kChunk = 64 * 1024;

// Turns an SFTP status code into the reason shown to the user; unlisted codes show their number.
QString sftpReason(int code)
{
    switch (code) {
    case SSH_FX_EOF:
        return QStringLiteral("конец файла");
    case SSH_FX_NO_SUCH_FILE:
        return QStringLiteral("нет такого файла или каталога");
    case SSH_FX_PERMISSION_DENIED:
        return QStringLiteral("доступ запрещён");
    case SSH_FX_FILE_ALREADY_EXISTS:
        return QStringLiteral("файл уже существует");
    case SSH_FX_OP_UNSUPPORTED:
        return QStringLiteral("сервер не поддерживает эту операцию");
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        return QStringLiteral("соединение потеряно");
    default:
        return QStringLiteral("сервер сообщил об ошибке (код %1)").arg(code);
    }
}

// "/a/b.txt" gives "b.txt". A path with no slash is returned whole, since lastIndexOf gives -1 and
// -1 + 1 is 0.
QByteArray baseName(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// Owns one attribute record from libssh and frees it when the scope ends. Copying is disabled so
// the record is freed once.
struct Attributes {
    sftp_attributes a = nullptr;
    explicit Attributes(sftp_attributes attributes)
        : a(attributes)
    { }
    ~Attributes() { sftp_attributes_free(a); }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;
};

} // namespace

bool SftpWorker::failSftp(const QString &what, const QByteArray &path)
{
    // The code is read before noteIfLost or failSession can touch the session. With no SFTP
    // session, the connection counts as gone.
    const int code = m_sftp ? sftp_get_error(m_sftp) : SSH_FX_NO_CONNECTION;
    noteIfLost();
    // Once the connection is lost, the SSH error text says more than the SFTP status code.
    if (!m_connected)
        return failSession(what + QStringLiteral(" ") + QString::fromUtf8(path));
    const QString reason = sftpReason(code);
    received("SFTP ошибка: " + reason.toUtf8());
    return fail(what + QStringLiteral(" ") + QString::fromUtf8(path) + QStringLiteral(": ") + reason);
}

bool SftpWorker::realPath(const QByteArray &path, QByteArray *resolved)
{
    sent("SFTP realpath " + path);
    // The server resolves ".." and links. The returned string is freed with libssh's own free
    // function.
    char *real = sftp_canonicalize_path(m_sftp, path.constData());
    if (!real)
        return failSftp(QStringLiteral("Не удается найти путь"), path);
    *resolved = QByteArray(real);
    ssh_string_free_char(real);
    received("SFTP OK " + *resolved);
    return true;
}

bool SftpWorker::isDirectory(const QByteArray &path)
{
    sent("SFTP stat " + path);
    // stat follows links, so a link to a directory counts as a directory.
    const Attributes st(sftp_stat(m_sftp, path.constData()));
    if (!st.a)
        return failSftp(QStringLiteral("Не удается перейти в каталог"), path);
    if (st.a->type != SSH_FILEXFER_TYPE_DIRECTORY) {
        received("SFTP OK, не каталог");
        return fail(QStringLiteral("Не удается перейти в каталог %1: это не каталог").arg(QString::fromUtf8(path)));
    }
    received("SFTP OK, каталог");
    return true;
}

bool SftpWorker::list(const QByteArray &dir, QList<FtpEntry> *entries)
{
    sent("SFTP opendir " + dir);
    sftp_dir handle = sftp_opendir(m_sftp, dir.constData());
    if (!handle)
        return failSftp(QStringLiteral("Не удается прочитать каталог"), dir);
    entries->clear();
    // Each record is freed at the end of its pass, including the skipped "." and "..".
    while (sftp_attributes a = sftp_readdir(m_sftp, handle)) {
        const Attributes entry(a);
        const QByteArray name(a->name);
        if (name == "." || name == "..")
            continue;
        FtpEntry e;
        e.name = name;
        e.isDirectory = a->type == SSH_FILEXFER_TYPE_DIRECTORY;
        // Size is -1 when the server does not report one.
        e.size = (a->flags & SSH_FILEXFER_ATTR_SIZE) ? qint64(a->size) : -1;
        entries->append(e);
    }
    // readdir returns null both at the end and on an error, and dir_eof tells them apart. On an
    // error, the entries read so far stay in *entries, but false is returned.
    const bool complete = sftp_dir_eof(handle);
    sftp_closedir(handle);
    if (!complete)
        return failSftp(QStringLiteral("Не удается прочитать каталог"), dir);
    received("SFTP OK, записей: " + QByteArray::number(entries->size()));
    return true;
}

bool SftpWorker::makeDirectory(const QByteArray &path)
{
    sent("SFTP mkdir " + path);
    if (sftp_mkdir(m_sftp, path.constData(), 0755) != 0)
        return failSftp(QStringLiteral("Не удается создать каталог"), path);
    received("SFTP OK");
    return true;
}

bool SftpWorker::readFile(
    const QByteArray &path, const std::function<bool(const char *, qint64)> &sink, const QString &sinkError)
{
    sent("SFTP open " + baseName(path) + " (чтение)");
    sftp_file file = sftp_open(m_sftp, path.constData(), O_RDONLY, 0);
    if (!file)
        return failSftp(QStringLiteral("Не удается открыть файл"), path);
    // Uninitialized, since every read overwrites the bytes it reports.
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t n = sftp_read(file, buffer.data(), size_t(buffer.size()));
        if (n < 0) {
            sftp_close(file);
            return failSftp(QStringLiteral("Не удается прочитать файл"), path);
        }
        // A read of 0 bytes marks the end of the file.
        if (n == 0)
            break;
        if (!sink(buffer.constData(), n)) {
            sftp_close(file);
            // A sink failure reports the caller's message rather than an SFTP status, because the
            // server is not at fault.
            return fail(sinkError);
        }
        total += n;
        // m_progress is the counter SftpClient::run polls to push its idle deadline back.
        m_progress += n;
    }
    sftp_close(file);
    received("SFTP получено " + QByteArray::number(total) + " байт");
    return true;
}

bool SftpWorker::writeAll(void *handle, const QByteArray &data)
{
    auto *file = static_cast<sftp_file>(handle);
    // Short writes continue from where they stopped. If each piece is taken whole, 150000 bytes go
    // as 65536, 65536 and 18928.
    for (qint64 at = 0; at < data.size();) {
        const qint64 piece = std::min(kChunk, data.size() - at);
        const ssize_t n = sftp_write(file, data.constData() + at, size_t(piece));
        if (n <= 0)
            return false;
        at += n;
        m_progress += n;
    }
    // Where the server can, the bytes are on its disk before the rename.
    if (sftp_extension_supported(m_sftp, "fsync@openssh.com", "1"))
        sftp_fsync(file);
    return true;
}

// The target itself is truncated before writing, so a transfer broken midway leaves it partly
// written.
bool SftpWorker::writeInPlace(const QByteArray &path, const QByteArray &data, bool create, int mode)
{
    sent("SFTP open " + baseName(path) + " (запись на месте)");
    sftp_file file = sftp_open(m_sftp, path.constData(), O_WRONLY | O_TRUNC | (create ? O_CREAT : 0), mode_t(mode));
    if (!file)
        return failSftp(QStringLiteral("Не удается записать файл"), path);
    const bool written = writeAll(file, data);
    // The handle is closed even after a failed write, and both results decide the outcome.
    const bool closed = sftp_close(file) == 0;
    if (!written || !closed)
        return failSftp(QStringLiteral("Не удается записать файл"), path);
    received("SFTP записано " + QByteArray::number(data.size()) + " байт");
    return true;
}

bool SftpWorker::writeFile(const QByteArray &path, const QByteArray &data)
{
    // A link stays a link: the file it points to is the one replaced.
    QByteArray target = path;
    {
        // lstat does not follow links. For a link, the canonical path becomes the target; if that
        // cannot be resolved, the link's path is kept.
        const Attributes link(sftp_lstat(m_sftp, path.constData()));
        if (link.a && link.a->type == SSH_FILEXFER_TYPE_SYMLINK) {
            if (char *real = sftp_canonicalize_path(m_sftp, path.constData())) {
                target = real;
                ssh_string_free_char(real);
            }
        }
    }
    const Attributes old(sftp_stat(m_sftp, target.constData()));
    const bool exists = old.a != nullptr;
    // The old file's permission bits, setuid, setgid and sticky included, are kept, e.g. 0100640
    // gives 0640; a new file gets 0644.
    const int mode = exists && (old.a->flags & SSH_FILEXFER_ATTR_PERMISSIONS) ? int(old.a->permissions & 07777) : 0644;

    // The temporary name sits in the target's folder, so the rename stays within one directory.
    // For example, "/srv/x/data.csv" gives "/srv/x/.data.csv.vestaro-" followed by random hex.
    const QByteArray temporary = folderOf(target) + "/." + baseName(target) + ".vestaro-"
        + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    sent("SFTP open " + baseName(temporary) + " (запись)");
    // O_EXCL makes the open fail rather than reuse a file that already has this name.
    sftp_file file = sftp_open(m_sftp, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL, mode_t(mode));
    if (!file) {
        // Only a refused permission on the folder falls back to writing in place; any other error
        // fails.
        if (sftp_get_error(m_sftp) != SSH_FX_PERMISSION_DENIED)
            return failSftp(QStringLiteral("Не удается записать файл"), temporary);
        received("SFTP ошибка: доступ запрещён");
        emit logLine(FileTransfer::LogKind::Note, "Каталог закрыт для записи: файл записывается на месте\r\n");
        // The file is created only if it did not exist before.
        return writeInPlace(target, data, !exists, mode);
    }
    const bool written = writeAll(file, data);
    // Taken before the close to learn the owner and mode the server gave the new file; skipped
    // when writing failed.
    const Attributes made(written ? sftp_fstat(file) : nullptr);
    const bool closed = sftp_close(file) == 0;
    // Unlinks only while the connection is alive.
    const auto dropTemporary = [&] {
        if (m_connected)
            sftp_unlink(m_sftp, temporary.constData());
    };
    if (!written || !closed) {
        // The failure is recorded before the unlink, which could change the session's error code.
        const bool reported = failSftp(QStringLiteral("Не удается записать файл"), temporary);
        dropTemporary();
        return reported;
    }
    received("SFTP записано " + QByteArray::number(data.size()) + " байт");

    // The old file's permissions (the server's umask may have cut them), and
    // its owner: a file the exchange reads through its group must stay in it.
    if (exists && made.a) {
        // The owner counts as kept when the server reported no uid/gid or the new file already
        // matches; otherwise chown is tried.
        const bool sameOwner = !(old.a->flags & SSH_FILEXFER_ATTR_UIDGID)
            || (old.a->uid == made.a->uid && old.a->gid == made.a->gid);
        const bool owned = sameOwner || sftp_chown(m_sftp, temporary.constData(), old.a->uid, old.a->gid) == 0;
        if (!owned) {
            dropTemporary();
            emit logLine(FileTransfer::LogKind::Note,
                "Владельца файла сохранить нельзя: файл записывается на месте\r\n");
            // Writing in place keeps the old file's owner, because that file is rewritten rather
            // than replaced.
            return writeInPlace(target, data, false, mode);
        }
        // chmod is sent only when the mode the server gave differs from the wanted one.
        if ((made.a->permissions & 07777) != unsigned(mode))
            sftp_chmod(m_sftp, temporary.constData(), mode_t(mode));
    }
    if (!renameOver(temporary, target)) {
        const bool reported = failSftp(QStringLiteral("Не удается заменить файл"), target);
        // With the old file gone, the new one under its temporary name is
        // the only copy on the server.
        const Attributes still(m_connected ? sftp_stat(m_sftp, target.constData()) : nullptr);
        // If the target still exists or never did, the temporary file is removed. Otherwise it is
        // the only copy, so it stays and its name is added to the error.
        if (still.a || !exists)
            dropTemporary();
        else if (m_connected)
            m_error += QStringLiteral("; новый файл остался на сервере под именем ") + QString::fromUtf8(temporary);
        return reported;
    }
    return true;
}
