/*
 * Builds the pieces of the protocol log: splitLines cuts logged text into entries at CR, and each
 * prefix joins a fixed direction label to the time in brackets.
 */
#include "ftp/FtpLog.h"

namespace FtpLog {

QStringList splitLines(const QString &data)
{
    QStringList entries;
    QString rest = data;
    // Example: "a\r\nb\rc" gives "a", "b" and "c"; "a\r\n" gives only "a", because the loop stops
    // once nothing is left.
    while (!rest.isEmpty()) {
        const qsizetype cr = rest.indexOf(QLatin1Char('\r'));
        if (cr < 0) {
            entries.append(rest);
            break;
        }
        entries.append(rest.left(cr));
        rest.remove(0, cr + 1);
        if (rest.startsWith(QLatin1Char('\n')))
            rest.remove(0, 1);
    }
    return entries;
}

static QString stamp(const QTime &time)
{
    // Uses 24-hour time, for example "[09:05:07]" followed by two blanks before the logged text.
    return QLatin1Char('[') + time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("]  ");
}

QString receivedPrefix(const QTime &time)
{
    return QStringLiteral("Сервер << ") + stamp(time);
}

QString sentPrefix(const QTime &time)
{
    return QStringLiteral("Клиент >> ") + stamp(time);
}

QString notePrefix(const QTime &time)
{
    return QStringLiteral("Клиент -- ") + stamp(time);
}

QString maskedPassword()
{
    return QStringLiteral("[Засекреченный пароль]");
}

} // namespace FtpLog
