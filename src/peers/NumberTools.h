#pragma once

#include "app/ByteSink.h"
#include "peers/NumberList.h"
#include "peers/ParsedBase.h"

#include <QByteArray>

// Search, context filter and export of the number list. None of them changes
// the base.
namespace PeerBase {

// Index of the first number that holds text anywhere in it (exact bytes), or
// -1. Every search starts at the first number.
qsizetype FindNumber(const NumberList &numbers, QByteArrayView text);

// True when the last context line of the number's sections (every section of
// that name but the reserved ones, read as the number is shown) has exactly
// the value context. A number without a context line, or not in the base,
// has none.
bool PeerHasContext(const ParsedBase &base, QByteArrayView number, QByteArrayView context);

// The numbers, in the order given (a repeated number as often as it comes),
// that have the context.
NumberList FilterByContext(const ParsedBase &base, const NumberList &numbers, QByteArrayView context);
// The same for the base's own number list (base.numbers()), in one pass over
// its sections.
NumberList FilterByContext(const ParsedBase &base, QByteArrayView context);

// The export file: every number followed by CR LF, nothing else.
void exportNumberList(const NumberList &numbers, ByteSink &sink);
QByteArray exportNumberList(const NumberList &numbers);

} // namespace PeerBase
