/*
 * Records and reads back what the program last saw of a data file. identityOf takes the file's
 * stat fields, save writes them with the blob id as one line of six space-separated fields under
 * the repository's vestaro-seen folder, and load parses that line back. A caller compares the
 * loaded identity with a fresh identityOf to learn whether the file is unchanged since the noted
 * blob.
 */
#include "history/SeenFile.h"

#include "history/GitHandle.h"
#include "history/NoteFile.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace SeenFile {

namespace {

constexpr qint64 kNsPerSecond = 1000000000;

QString notePath(const QString &repositoryPath, const QString &fileName)
{
    // The data file's name cannot hold '/'; the note sits in a folder of its own.
    return repositoryPath + QStringLiteral("/vestaro-seen/") + fileName;
}

} // namespace

Identity identityOf(const QString &path)
{
    Identity id;
    struct stat st {};
    // stat follows symlinks; a missing file or anything but a regular file gives an invalid
    // identity, which never compares equal to another.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return id;
    id.valid = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    // Both times become one nanosecond count; example: 12 seconds and 500 nanoseconds give
    // 12000000500.
    id.mtimeNs = qint64(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec;
    id.ctimeNs = qint64(st.st_ctim.tv_sec) * kNsPerSecond + st.st_ctim.tv_nsec;
    return id;
}

bool load(const QString &repositoryPath, const QString &fileName, Identity *identity, git_oid *blob)
{
    QFile file(notePath(repositoryPath, fileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    // A note that does not split into exactly six fields, or whose last field is not a valid hex
    // id, counts as no note.
    if (fields.size() != 6 || !Git::fromHex(fields[5], blob))
        return false;
    bool ok[5] = {};
    identity->device = fields[0].toULongLong(&ok[0]);
    identity->inode = fields[1].toULongLong(&ok[1]);
    identity->size = fields[2].toLongLong(&ok[2]);
    identity->mtimeNs = fields[3].toLongLong(&ok[3]);
    identity->ctimeNs = fields[4].toLongLong(&ok[4]);
    // Valid only when all five numbers parsed, so a half-broken note reads as none.
    identity->valid = ok[0] && ok[1] && ok[2] && ok[3] && ok[4];
    return identity->valid;
}

void save(const QString &repositoryPath, const QString &fileName, const Identity &identity, const git_oid &blob)
{
    // An invalid identity is not noted, since it could never match later.
    if (!identity.valid)
        return;
    QDir().mkpath(repositoryPath + QStringLiteral("/vestaro-seen"));
    const QString path = notePath(repositoryPath, fileName);
    // A note lost in a crash costs one read of the file at the next write.
    NoteFile::replace(path, QByteArray::number(identity.device) + ' ' + QByteArray::number(identity.inode) + ' '
                                + QByteArray::number(identity.size) + ' ' + QByteArray::number(identity.mtimeNs) + ' '
                                + QByteArray::number(identity.ctimeNs) + ' ' + Git::toHex(blob) + '\n');
}

} // namespace SeenFile
