/*
 * Copies each existing data file byte for byte into a folder under its bare name, stopping at the
 * first failure and reporting which step failed.
 */
#include "app/DataFileCopy.h"

#include "app/AppState.h"
#include "app/TextFile.h"

#include <QDir>

namespace DataFileCopy {

Result CopyDataFilesTo(const QString &folder, const QStringList &files, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = folder;
        return Result::FolderFailed;
    }
    for (const QString &file : files) {
        if (!TextFile::isExistingFile(file))
            continue;
        QByteArray bytes;
        QString why;
        const QString target = QDir(folder).filePath(BareFileName(file));
        // A failed read or write ends the copy; files copied before it stay in the folder.
        if (!TextFile::readAll(file, &bytes, &why) || !TextFile::writeAll(target, bytes, &why)) {
            *error = why;
            return Result::CopyFailed;
        }
    }
    return Result::Copied;
}

} // namespace DataFileCopy
