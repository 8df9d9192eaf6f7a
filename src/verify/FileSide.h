#pragma once

#include "verify/Expected.h"

namespace PeerBase {
class ParsedBase;
}

namespace Verify {

// What the number base says of each number, for the comparison: the number's
// section with the templates it takes its values from, and [general].
QList<ExpectedNumber> expectedNumbers(ExchangeForm::Driver driver, const PeerBase::ParsedBase &base,
                                      const QList<QByteArray> &numbers);

} // namespace Verify
