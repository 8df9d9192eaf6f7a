#pragma once

#include <QByteArray>

#include <optional>

// How the files on the exchange are reached.
enum class TransferProtocol { Ftp, Ftps, Sftp };

namespace TransferProtocols {
// The value of "protocol=" in the settings file: "ftp", "ftps", "sftp".
QByteArray key(TransferProtocol protocol);
// Letter case and blanks around do not matter; anything else is no protocol.
std::optional<TransferProtocol> fromKey(const QByteArray &key);
// 21 for FTP with or without TLS, 22 for SFTP.
quint16 defaultPort(TransferProtocol protocol);
} // namespace TransferProtocols
