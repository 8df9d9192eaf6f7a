#pragma once

#include "peers/ParsedBase.h"

#include <QByteArray>

namespace PeerBase {

// The edits as a unified diff of the lines' contents (the file's own bytes,
// every diff line ended by LF), with `context` unchanged lines around each
// change. A line replaced by the same text is no change. Empty when the edits
// change no line's content; line ends are not compared (see
// ParsedBase::isCrLfThroughout for whether the write would change them).
QByteArray unifiedDiff(const ParsedBase &base, const LineEdits &edits, const QByteArray &oldLabel,
                       const QByteArray &newLabel, int context = 3);

} // namespace PeerBase
