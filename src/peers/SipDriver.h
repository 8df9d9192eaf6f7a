#pragma once

#include "app/DataWrite.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Which of Asterisk's SIP channel drivers the number base is written for:
// chan_sip reads its numbers from sip.conf, PJSIP (res_pjsip) from
// pjsip.conf. The two files share their syntax and differ in what a number is.
enum class SipDriver { ChanSip, Pjsip };

namespace SipDrivers {

// The value of "sip_driver=" in Vestaro.conf: "chan_sip" or "pjsip".
QByteArray key(SipDriver driver);
// The driver a "sip_driver=" value names (exactly as key() writes it), if any.
std::optional<SipDriver> fromKey(QByteArrayView value);
// "sip.conf" or "pjsip.conf": the file the driver reads.
QString fileName(SipDriver driver);
// The kind of data file a write of the number base is.
DataWrite::FileKind fileKind(SipDriver driver);

} // namespace SipDrivers
