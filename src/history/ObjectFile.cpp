/*
 * Shared by the loose writers: the blob header that starts every hashed object, error text built
 * from errno, a write loop that survives short writes and signals, and place, which gives a
 * finished temporary file its name under objects.
 */
#include "history/ObjectFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ObjectFile {

QByteArray blobHeader(qint64 size)
{
    // Example: size 100 gives "blob 100" followed by one zero byte, 9 bytes in all.
    return QByteArrayLiteral("blob ") + QByteArray::number(size) + '\0';
}

QString systemReason(const char *what)
{
    // Reads errno when called, so it must come right after the failing call.
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, const char *p, qsizetype length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, p, size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        length -= n;
    }
    return true;
}

bool place(const QByteArray &folder, QByteArray *tempPath, const unsigned char *digest, git_oid *id, QString *error)
{
    git_oid_fromraw(id, digest);
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, id);
    // The first two hex digits name the folder and the other 38 the file within it.
    const QByteArray dir = folder + '/' + QByteArray(hex, 2);
    if (::mkdir(dir.constData(), 0777) != 0 && errno != EEXIST) {
        if (error)
            *error = systemReason("папка объектов");
        return false;
    }
    // A link fails on an object that is there already.
    const QByteArray target = dir + '/' + QByteArray(hex + 2, GIT_OID_HEXSZ - 2);
    // When link fails for a reason other than EEXIST, rename moves the file instead, and the
    // temporary name no longer exists.
    if (::link(tempPath->constData(), target.constData()) != 0 && errno != EEXIST) {
        if (::rename(tempPath->constData(), target.constData()) != 0) {
            if (error)
                *error = systemReason("объект");
            return false;
        }
        tempPath->clear();
    }
    return true;
}

} // namespace ObjectFile
