#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

// The entries of the FTP protocol log.
namespace FtpLog {

// Cuts one logged piece into entries: at every CR, an LF right after it going
// with it. An LF alone stays inside its entry; the text after the last CR is
// an entry of its own when not empty.
QStringList splitLines(const QString &data);

QString receivedPrefix(const QTime &time);
QString sentPrefix(const QTime &time);
// The client's own remarks (a switch to passive mode).
QString notePrefix(const QTime &time);
// The one entry that stands for the password command.
QString maskedPassword();

} // namespace FtpLog
