#pragma once

#include "peers/ParsedBase.h"

#include <QString>

#include <functional>

namespace FuzzChecks {

// Whether a line lies in the objects an operation may change; for an
// insertion, whether lines may be added before it.
using Inside = std::function<bool(qsizetype line, bool insertion)>;

// The edits stay in order and inside the file; every line an edit replaces is
// inside, and so is every insertion; no written line holds a line end; the
// edits' lines are written as given and every line outside the edits comes
// back byte for byte.
QString checkEdits(const PeerBase::ParsedBase &base, const PeerBase::LineEdits &edits, const Inside &inside);

} // namespace FuzzChecks
