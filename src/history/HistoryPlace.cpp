/*
 * Works out where an exchange's history is kept and who records in it. A place pairs a
 * file-name-safe name with its source (an FTP URL or a resolved folder path). repositoryPath puts
 * the name under the root folder and adds eight hex digits of the source's SHA-1 when the
 * repository there records a different source. currentAuthor takes the account from the user
 * database, not from the environment.
 */
#include "history/HistoryPlace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace HistoryPlace {

namespace {

// Letters, digits, '.', '-' and '_' stay; a leading '.' would hide the folder.
QString safeName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Non-ASCII letters such as Cyrillic ones are kept; anything else, '/' and spaces
        // included, becomes '_', so "a b/c" gives "a_b_c".
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') || (c.isLetter() && c.unicode() > 127);
        out.append(plain ? c : QLatin1Char('_'));
    }
    // Replacing the first character with '_' ends the loop after one pass: ".hidden" gives
    // "_hidden".
    while (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    if (out.isEmpty())
        out = QStringLiteral("_");
    return out;
}

} // namespace

QString rootFolder()
{
    // The variable is used only when it holds an absolute path, as the XDG
    // base directory rules ask.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString data = QDir::isAbsolutePath(xdg) ? xdg : QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/vestaro/history"));
}

Place ftpPlace(const QString &host, const QString &port)
{
    const QString h = host.trimmed();
    // A blank port means FTP's default, so "host" and "host:21" name the same place, "host-21".
    const QString p = port.trimmed().isEmpty() ? QStringLiteral("21") : port.trimmed();
    return {safeName(h + QLatin1Char('-') + p), QStringLiteral("ftp://%1:%2").arg(h, p)};
}

Place folderPlace(const QString &folder)
{
    QFileInfo info(folder.isEmpty() ? QStringLiteral(".") : folder);
    // canonicalFilePath resolves links and is empty for a folder that does not exist; the cleaned
    // absolute path still gives such a folder a place.
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    QString name = path;
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Only "/" strips to nothing, so it is named "root".
    return {safeName(name.isEmpty() ? QStringLiteral("root") : name), path};
}

Place placeOfFile(const QString &filePath)
{
    return folderPlace(QFileInfo(filePath).absolutePath());
}

QString sourceFile(const QString &repositoryPath)
{
    return repositoryPath + QStringLiteral("/vestaro-source");
}

QString repositoryPath(const Place &place)
{
    const QString root = rootFolder();
    const QString plain = root + QLatin1Char('/') + place.name + QStringLiteral(".git");
    QFile kept(sourceFile(plain));
    // A repository without a source file, or none at all, takes the plain name.
    if (!kept.open(QIODevice::ReadOnly))
        return plain;
    if (QString::fromUtf8(kept.readAll()).trimmed() == place.source)
        return plain;
    const QByteArray hash = QCryptographicHash::hash(place.source.toUtf8(), QCryptographicHash::Sha1).toHex();
    return root + QLatin1Char('/') + place.name + QLatin1Char('-') + QString::fromLatin1(hash.left(8))
        + QStringLiteral(".git");
}

Author currentAuthor()
{
    Author author;
    // The account the program runs as; LOGNAME and USER can be set to anything.
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        author.user = QString::fromLocal8Bit(pw->pw_name);
    else
        author.user = QString::number(::getuid());
    author.host = QSysInfo::machineHostName();
    if (author.host.isEmpty())
        author.host = QStringLiteral("localhost");
    return author;
}

} // namespace HistoryPlace
