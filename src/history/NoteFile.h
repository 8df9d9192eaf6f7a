#pragma once

#include <QByteArray>
#include <QString>

// The history's small notes beside a repository (what a file was seen as, the
// count of loose changes, kept findings, ...): replaced whole by a rename, so
// a reader never sees a torn one. Not synced: a note lost in a crash costs
// only the work it saves, which the next run then does again.
namespace NoteFile {

// Writes bytes to a new file beside path and renames it over path; false (and
// nothing left behind) when that fails.
bool replace(const QString &path, const QByteArray &bytes);

} // namespace NoteFile
