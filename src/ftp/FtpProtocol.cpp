/*
 * Stateless functions that write command lines and read what replies say. The senders format EPRT
 * and PORT arguments and the CLNT identification. The readers take 257, 229, 227 and 211 replies,
 * and each returns nothing for a reply that does not fit its form rather than guessing.
 */
#include "ftp/FtpProtocol.h"

#include <QRegularExpression>

namespace FtpProtocol {

QByteArray commandLine(const QByteArray &verb, const QByteArray &argument)
{
    // A refusal is the empty result; every accepted line ends in CR LF and so is never empty,
    // which lets the caller tell the two apart.
    if (argument.contains('\r') || argument.contains('\n') || argument.contains('\0'))
        return {};
    QByteArray line = verb;
    if (!argument.isEmpty())
        line += ' ' + argument;
    // Example: ("CWD", "a b") gives "CWD a b\r\n"; an empty argument gives "PWD\r\n" with no
    // trailing blank.
    return line + "\r\n";
}

std::optional<QByteArray> directoryOf(const FtpReply &reply)
{
    if (reply.lines.isEmpty())
        return std::nullopt;
    const QByteArray &line = reply.lines.first();
    // Only the first line of the reply is searched for the quotes.
    qsizetype i = line.indexOf('"');
    if (i < 0)
        return std::nullopt;
    QByteArray dir;
    for (++i; i < line.size(); ++i) {
        if (line.at(i) != '"') {
            dir += line.at(i);
            continue;
        }
        // A doubled quote stands for one: "/a""b" gives /a"b, and the first single quote after
        // that ends the name.
        if (i + 1 < line.size() && line.at(i + 1) == '"') {
            dir += '"';
            ++i;
            continue;
        }
        return dir;
    }
    return std::nullopt; // no closing quote
}

std::optional<quint16> extendedPassivePort(const FtpReply &reply)
{
    if (reply.code != 229 || reply.lines.isEmpty())
        return std::nullopt;
    const QByteArray &line = reply.lines.first();
    const qsizetype open = line.indexOf('(');
    if (open < 0 || open + 1 >= line.size())
        return std::nullopt;
    // Example: "(|||6446|)" gives d = '|' and inner "|||6446|", which splits into "", "", "",
    // "6446", "".
    const char d = line.at(open + 1);
    const QByteArray inner = line.mid(open + 1, line.indexOf(')', open) - open - 1);
    const QList<QByteArray> parts = inner.split(d); // "", "", "", port, ""
    if (parts.size() != 5 || !parts.at(1).isEmpty() || !parts.at(2).isEmpty() || !parts.at(4).isEmpty())
        return std::nullopt;
    bool ok = false;
    const uint port = parts.at(3).toUInt(&ok);
    // Zero, or anything that is not a number up to 65535, gives no port.
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

std::optional<quint16> passivePort(const FtpReply &reply)
{
    if (reply.code != 227 || reply.lines.isEmpty())
        return std::nullopt;
    static const QRegularExpression six(
        QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    // mid(4) skips the code and the character after it, so the search starts in the reply's text.
    const QRegularExpressionMatch m = six.match(QString::fromLatin1(reply.lines.first().mid(4)));
    if (!m.hasMatch())
        return std::nullopt;
    int values[6];
    for (int i = 0; i < 6; ++i) {
        values[i] = m.captured(i + 1).toInt();
        if (values[i] > 255)
            return std::nullopt;
    }
    // Example: p1 = 24 and p2 = 131 give 24 * 256 + 131 = 6275.
    const int port = values[4] * 256 + values[5];
    if (port == 0)
        return std::nullopt;
    return quint16(port);
}

QByteArray eprtArgument(const QHostAddress &address, quint16 port)
{
    // The family is '2' for an IPv6 address and '1' for everything else.
    const char family = address.protocol() == QAbstractSocket::IPv6Protocol ? '2' : '1';
    return QByteArray("|") + family + '|' + address.toString().toLatin1() + '|' + QByteArray::number(port) + '|';
}

QByteArray portArgument(const QHostAddress &address, quint16 port)
{
    const quint32 ip = address.toIPv4Address();
    return QByteArray::number(ip >> 24) + ',' + QByteArray::number((ip >> 16) & 0xff) + ','
        + QByteArray::number((ip >> 8) & 0xff) + ',' + QByteArray::number(ip & 0xff) + ','
        + QByteArray::number(port >> 8) + ',' + QByteArray::number(port & 0xff);
}

QList<QByteArray> features(const FtpReply &reply)
{
    QList<QByteArray> out;
    if (reply.code != 211)
        return out;
    // The first and the last line are the reply's frame; features start with a space.
    for (qsizetype i = 1; i + 1 < reply.lines.size(); ++i) {
        const QByteArray &line = reply.lines.at(i);
        // Only lines that start with a blank are features; other inner lines are skipped.
        if (!line.startsWith(' '))
            continue;
        QByteArray feature = line.trimmed();
        const qsizetype space = feature.indexOf(' ');
        // Only the name is upper-cased and the parameters keep their case, so " mlst type*;size*;"
        // gives "MLST type*;size*;".
        const QByteArray name = feature.left(space < 0 ? feature.size() : space).toUpper();
        out.append(space < 0 ? name : name + feature.mid(space));
    }
    return out;
}

bool hasFeature(const QList<QByteArray> &features, const QByteArray &name)
{
    for (const QByteArray &f : features) {
        // A feature matches on its whole name or its name followed by a blank, so "MLS" never
        // matches "MLST".
        if (f == name || f.startsWith(name + ' '))
            return true;
    }
    return false;
}

QByteArray clientIdentification()
{
    return QByteArrayLiteral("Vestaro " VESTARO_VERSION " Linux");
}

} // namespace FtpProtocol
