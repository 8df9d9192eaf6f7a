/*
 * Builds the paths of the session's working and saved copies, and keeps a copy with an unsent
 * change under a dated name that no later save can take. saveAside creates the session folder,
 * asks keptPath for a free name, then copies the bytes through TextFile.
 */
#include "ftp/WorkingCopies.h"

#include "app/AppState.h"
#include "app/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace WorkingCopies {

QString workingCopyPath(const QString &remoteName)
{
    return kCurrentFolder + QLatin1Char('/') + remoteName;
}

QString savedCopyPath(const QString &remoteName)
{
    return kSessionFolder + QLatin1Char('/') + BareFileName(remoteName);
}

void removeEmptyFolders()
{
    // rmdir takes empty folders only.
    QDir().rmdir(kCurrentFolder);
    // The current folder goes first: it lies inside the session folder, which rmdir cannot remove
    // while it still holds it.
    QDir().rmdir(kSessionFolder);
}

QString keptPath(const QString &name, const QDateTime &when)
{
    const QString base = kSessionFolder + QLatin1Char('/') + BareFileName(name) + QLatin1Char('.')
        + when.toString(QStringLiteral("yyyy-MM-dd_HHmm"));
    QString path = base;
    // Numbering starts at 2: when the base name is taken, base_2, base_3 and so on are tried until
    // one is free.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QLatin1Char('_') + QString::number(n);
    return path;
}

bool saveAside(const QString &name, const QDateTime &when, QString *path, QString *error)
{
    if (!QDir().mkpath(kSessionFolder)) {
        *error = QStringLiteral("Ошибка создания каталога \"") + kSessionFolder + QLatin1Char('"');
        return false;
    }
    const QString target = keptPath(name, when);
    QByteArray bytes;
    if (!TextFile::readAll(name, &bytes, error) || !TextFile::writeAll(target, bytes, error))
        return false;
    *path = target;
    return true;
}

QString keptMessage(const QString &path)
{
    return QStringLiteral("Изменения не отправлены на FTP сервер. Рабочая копия сохранена: ") + path;
}

} // namespace WorkingCopies
