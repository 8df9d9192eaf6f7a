#pragma once

#include "verify/Expected.h"

#include <functional>

namespace PeerBase {
class ParsedBase;
}

namespace Verify {

// What the number base says of each number, for the comparison: the number's
// section with the templates it takes its values from, and [general]. tick,
// when given, is called every few thousand numbers (the window paints then).
QList<ExpectedNumber> expectedNumbers(ExchangeForm::Driver driver, const PeerBase::ParsedBase &base,
                                      const QList<QByteArray> &numbers, const std::function<void()> &tick = {});

} // namespace Verify
