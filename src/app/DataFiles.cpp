/*
 * Copies each existing data file into a folder under its last path component, going on past a file
 * that fails and collecting one message for each failure.
 */
#include "app/DataFiles.h"

#include "app/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace DataFiles {

QString copyPath(const QString &folder, const QString &fileName)
{
    // QFileInfo::fileName keeps only the part after the last '/', so "/etc/asterisk/sip.conf" in
    // "backup" gives "backup/sip.conf".
    return folder + QLatin1Char('/') + QFileInfo(fileName).fileName();
}

CopyResult copyInto(const QString &folder, const QStringList &fileNames)
{
    CopyResult result;
    // An existing folder skips mkpath; a failed mkpath returns before any file is touched.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        result.folderMade = false;
        return result;
    }
    for (const QString &name : fileNames) {
        if (!TextFile::isExistingFile(name))
            continue;
        QByteArray bytes;
        QString reason;
        if (!TextFile::readAll(name, &bytes, &reason)) {
            result.errors.append(TextFile::cannotRead(name, reason));
            continue;
        }
        const QString target = copyPath(folder, name);
        if (!TextFile::writeAll(target, bytes, &reason))
            result.errors.append(TextFile::cannotWrite(target, reason));
    }
    return result;
}

QString folderError(const QString &folder)
{
    return QStringLiteral("Ошибка создания каталога \"") + folder + QLatin1Char('"');
}

} // namespace DataFiles
