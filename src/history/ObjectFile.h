#pragma once

#include <QByteArray>
#include <QString>

#include <git2/oid.h>

// What the writers of loose objects share: the object's header, the writing
// of a file, and the putting of a finished object in its place.
namespace ObjectFile {

// "blob SIZE\0", which starts a blob's bytes as git hashes and stores them.
QByteArray blobHeader(qint64 size);

// "what: the system's reason" for the error in errno.
QString systemReason(const char *what);

// Writes all of [p, p + length) to fd; false on an error (errno says which).
bool writeAll(int fd, const char *p, qsizetype length);

// Moves a finished temporary object file to its name, digest (20 bytes), under
// the object folder. An object that is there already is the same blob and
// stays as it is; the temporary file is then left for its owner to remove
// (*tempPath is cleared when the file was moved).
bool place(const QByteArray &folder, QByteArray *tempPath, const unsigned char *digest, git_oid *id, QString *error);

} // namespace ObjectFile
