#pragma once

#include <QByteArray>
#include <QString>

#include <git2/oid.h>

// What the history last saw of a data file on disk: the file's identity
// (device, inode, size, modification and change time) right after the program
// wrote it, and the blob it recorded. While the file still has that identity
// and the history's newest blob of the file is that blob, the file holds what
// the history holds, and the next write needs no read of the old content to
// find out. Kept in the repository folder, one small file per data file.
//
// A change from outside gives the file a new identity: an editor or a copy
// replaces the inode, an in-place write moves the change time. Only a write of
// the same size in the same clock tick as the program's own would go unseen.
namespace SeenFile {

struct Identity {
    bool valid = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    bool operator==(const Identity &o) const
    {
        return valid && o.valid && device == o.device && inode == o.inode && size == o.size && mtimeNs == o.mtimeNs
            && ctimeNs == o.ctimeNs;
    }
};

// The identity of the file a path names (through symlinks); invalid when it is
// not a regular file.
Identity identityOf(const QString &path);

// What was noted for fileName in the repository; false when nothing was.
bool load(const QString &repositoryPath, const QString &fileName, Identity *identity, git_oid *blob);
// Notes it (replacing the file whole); a failure only costs a read later.
void save(const QString &repositoryPath, const QString &fileName, const Identity &identity, const git_oid &blob);

} // namespace SeenFile
