/*
 * Maps each transfer protocol to its settings key and back, and gives each protocol its default
 * port.
 */
#include "ftp/TransferProtocol.h"

namespace TransferProtocols {

QByteArray key(TransferProtocol protocol)
{
    switch (protocol) {
    case TransferProtocol::Ftps:
        return "ftps";
    case TransferProtocol::Sftp:
        return "sftp";
    case TransferProtocol::Ftp:
        break;
    }
    // Ftp breaks out of the switch, so any value outside the three cases also yields "ftp".
    return "ftp";
}

std::optional<TransferProtocol> fromKey(const QByteArray &text)
{
    for (TransferProtocol p : { TransferProtocol::Ftp, TransferProtocol::Ftps, TransferProtocol::Sftp }) {
        if (text.trimmed().toLower() == key(p))
            return p;
    }
    return std::nullopt;
}

quint16 defaultPort(TransferProtocol protocol)
{
    return protocol == TransferProtocol::Sftp ? 22 : 21;
}

} // namespace TransferProtocols
