/*
 * Reads and writes the program's settings as key=value lines. value() finds a key; parse() picks
 * local or FTP mode from the client key and fills that mode's fields; serialize() writes the
 * chosen mode's keys back.
 */
#include "app/ProgramSettings.h"

namespace SettingsFile {

QByteArray value(const QList<QByteArray> &lines, const QByteArray &key)
{
    const QString wanted = QString::fromUtf8(key);
    for (const QByteArray &line : lines) {
        const qsizetype eq = line.indexOf('=');
        // Skips lines with no '=' and lines whose key is empty.
        if (eq <= 0)
            continue;
        // The first matching line wins. The value is everything after the first '=', untrimmed, so
        // "port= 21" gives " 21".
        if (QString::fromUtf8(line.left(eq)).compare(wanted, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

ProgramSettings parse(const QList<QByteArray> &lines)
{
    auto text = [&lines](const char *key) { return QString::fromUtf8(value(lines, key)); };

    ProgramSettings s;
    // Only the exact value "off" selects local mode; a missing key, "OFF" or anything else gives
    // FTP.
    if (value(lines, "client") == "off") {
        s.mode = SourceMode::Local;
        s.localSipPath = text("sip_base");
        s.localDialplanPath = text("extensions");
    } else {
        s.mode = SourceMode::Ftp;
        s.ftpSipName = text("sip_base");
        s.ftpDialplanName = text("extensions");
        s.ftpHost = text("ftp");
        s.ftpPort = text("port");
        const QByteArray protocol = value(lines, "protocol");
        // A non-blank protocol that is not recognised is kept in unknownProtocol; a blank one
        // leaves the default.
        if (const std::optional<TransferProtocol> known = TransferProtocols::fromKey(protocol))
            s.protocol = *known;
        else if (!protocol.trimmed().isEmpty())
            s.unknownProtocol = protocol;
    }
    // Backup stays on unless the value is exactly "off"; an unknown or missing driver falls back
    // to ChanSip.
    s.backup = value(lines, "backup") != "off";
    s.sipDriver = SipDrivers::fromKey(value(lines, "sip_driver")).value_or(SipDriver::ChanSip);
    return s;
}

QList<QByteArray> serialize(const ProgramSettings &s)
{
    QList<QByteArray> lines;
    // Each mode writes only its own keys, and unknownProtocol is not written back.
    if (s.mode == SourceMode::Ftp) {
        lines << "client=on"
              << "sip_base=" + s.ftpSipName.toUtf8()
              << "extensions=" + s.ftpDialplanName.toUtf8()
              << "ftp=" + s.ftpHost.toUtf8()
              << "port=" + s.ftpPort.toUtf8()
              << "protocol=" + TransferProtocols::key(s.protocol);
    } else {
        lines << "client=off"
              << "sip_base=" + s.localSipPath.toUtf8()
              << "extensions=" + s.localDialplanPath.toUtf8();
    }
    lines << (s.backup ? QByteArray("backup=on") : QByteArray("backup=off"));
    lines << "sip_driver=" + SipDrivers::key(s.sipDriver);
    return lines;
}

} // namespace SettingsFile
