#pragma once

#include <QString>
#include <QStringList>

// Copies of the data files in a local folder (backups, the copies saved when
// an FTP connection is lost).
namespace DataFileCopy {

enum class Result { Copied, FolderFailed, CopyFailed };

// Makes folder when it is missing, then copies each file of files that exists
// into it byte for byte, under its last path component, replacing an older
// copy. A file that does not exist is skipped. *error says what failed.
Result CopyDataFilesTo(const QString &folder, const QStringList &files, QString *error);

} // namespace DataFileCopy
