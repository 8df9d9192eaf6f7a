#pragma once

#include "ftp/TransferProtocol.h"
#include "peers/SipDriver.h"

#include <QByteArray>
#include <QList>
#include <QString>

enum class SourceMode { Local, Ftp };

// The values of the configuration tab. Only the fields of the selected mode are
// read from or written to Vestaro.conf; the others stay empty.
struct ProgramSettings {
    SourceMode mode = SourceMode::Local;
    QString localSipPath;       // LabeledEdit1
    QString localDialplanPath;  // LabeledEdit2
    QString ftpHost;            // LabeledEdit3
    QString ftpPort;            // LabeledEdit4
    QString ftpSipName;         // LabeledEdit7
    QString ftpDialplanName;    // LabeledEdit8
    TransferProtocol protocol = TransferProtocol::Ftp; // RadioProtocolFtp, ...Ftps, ...Sftp
    // A "protocol=" value the program does not know. The login refuses it
    // rather than guess: plain FTP would send the password in the clear.
    QByteArray unknownProtocol;
    bool backup = false;        // CheckBox2
    SipDriver sipDriver = SipDriver::ChanSip; // RadioSipDriverChanSip, RadioSipDriverPjsip
};

// Vestaro.conf: one "key=value" per line in the current working directory.
namespace SettingsFile {

inline constexpr char kFileName[] = "Vestaro.conf";

// The value of the first line whose key (text before the first '=') equals key
// without regard to letter case; empty when no line has it. Lines without '='
// or with an empty key never match.
QByteArray value(const QList<QByteArray> &lines, const QByteArray &key);

// Only the exact value "off" switches an option off; a missing "client" key
// therefore means FTP mode and a missing "backup" key means backups on. A
// missing "protocol" key means plain FTP. Only the exact value "pjsip" of
// "sip_driver" selects PJSIP: a settings file without the key keeps working
// with chan_sip.
ProgramSettings parse(const QList<QByteArray> &lines);

// The lines SaveSettings writes, in their fixed order.
QList<QByteArray> serialize(const ProgramSettings &settings);

} // namespace SettingsFile
