#pragma once

#include <QDateTime>
#include <QString>

// The local working copies of the files on the FTP server.
namespace WorkingCopies {

// The folder in the working directory that holds the copies saved when the
// connection was lost and the copies whose change never reached the server.
inline const QString kSessionFolder = QStringLiteral("ftpsession");
// The working copies of the running session: the files as fetched from the
// server and changed here. Files of the same names in the working directory
// are the user's own and are never read, written or removed by the session.
inline const QString kCurrentFolder = QStringLiteral("ftpsession/current");

// The working copy of a file on the server (its name in the server's directory).
QString workingCopyPath(const QString &remoteName);
// Where the copy of that working copy goes when the connection is lost.
QString savedCopyPath(const QString &remoteName);
// Removes the session's folders where they are empty.
void removeEmptyFolders();

// Where a working copy with an unsent change is kept: the session folder, its
// name and the date and time ("ftpsession/sip.conf.2026-12-15_0812"), so that
// the copies saved at a later connection loss cannot overwrite it. A number
// is added when that name is taken.
QString keptPath(const QString &name, const QDateTime &when);

// Copies the working copy name to keptPath. On success *path is where the copy is.
bool saveAside(const QString &name, const QDateTime &when, QString *path, QString *error);

// What the user is told about such a copy.
QString keptMessage(const QString &path);

} // namespace WorkingCopies
