#pragma once

#include <QString>
#include <QStringList>

// Copies of the data files in a local folder: the backup copies made at each
// load ("backup") and the copies saved when an FTP connection is lost
// ("ftpsession").
namespace DataFiles {

// The copy of fileName in folder: folder, "/", and the name's last path
// component (a configured name is often a full path).
QString copyPath(const QString &folder, const QString &fileName);

struct CopyResult {
    // False when the folder did not exist and could not be made; nothing was copied then.
    bool folderMade = true;
    // For each file that exists but could not be copied, the text to show.
    QStringList errors;

    bool ok() const { return folderMade && errors.isEmpty(); }
};

// Makes folder when missing, then copies each existing file of fileNames byte
// for byte to copyPath(folder, name), replacing an older copy. Missing files
// are skipped without a word.
CopyResult copyInto(const QString &folder, const QStringList &fileNames);

// "Ошибка создания каталога \"folder\"".
QString folderError(const QString &folder);

} // namespace DataFiles
