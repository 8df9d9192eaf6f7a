#pragma once

#include "verify/ExchangeClient.h"
#include "verify/Expected.h"

#include <QByteArray>
#include <QList>

namespace Verify {

// One thing the file and the exchange disagree on. subject: the number, or
// "[context]" for the dialplan; field: the exchange's name of the field, or
// what is missing ("номер", "aor 101", "контекст", "100,2").
struct Difference {
    QByteArray subject;
    QByteArray field;
    QByteArray file;
    QByteArray exchange;

    friend bool operator==(const Difference &a, const Difference &b)
    {
        return a.subject == b.subject && a.field == b.field && a.file == b.file && a.exchange == b.exchange;
    }
};

// The texts of a side that has no value at all.
inline constexpr char kPresent[] = "есть";
inline constexpr char kAbsent[] = "нет";
inline constexpr char kNoAnswer[] = "нет ответа";

// The exchange's answer to SIPshowpeer (chan_sip) or PJSIPShowEndpoint (PJSIP)
// against what the file says of the number.
QList<Difference> compareNumber(ExchangeForm::Driver driver, const ExpectedNumber &file, const ExchangeAnswer &answer);
// The exchange's answer to ShowDialPlan for the context against its entries
// in the file: every entry of the file is listed by the exchange.
QList<Difference> compareContext(const ExpectedContext &file, const ExchangeAnswer &answer);

} // namespace Verify
