/*
 * Maps the driver enum to its "sip_driver=" key, its file name and its data-file kind. Any value
 * other than Pjsip maps to the chan_sip side, and fromKey accepts only the two exact lowercase
 * keys.
 */
#include "peers/SipDriver.h"

namespace SipDrivers {

QByteArray key(SipDriver driver)
{
    return driver == SipDriver::Pjsip ? QByteArray("pjsip") : QByteArray("chan_sip");
}

std::optional<SipDriver> fromKey(QByteArrayView value)
{
    if (value == "pjsip")
        return SipDriver::Pjsip;
    if (value == "chan_sip")
        return SipDriver::ChanSip;
    return std::nullopt;
}

QString fileName(SipDriver driver)
{
    return driver == SipDriver::Pjsip ? QStringLiteral("pjsip.conf") : QStringLiteral("sip.conf");
}

DataWrite::FileKind fileKind(SipDriver driver)
{
    return driver == SipDriver::Pjsip ? DataWrite::FileKind::Pjsip : DataWrite::FileKind::Sip;
}

} // namespace SipDrivers
