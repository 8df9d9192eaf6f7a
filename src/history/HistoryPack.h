#pragma once

#include <QString>

class HistoryRepo;

// Each change is first written loose (one file per object, the file's whole
// content compressed on its own), which is quick. Every few dozen changes the
// loose objects of the changes since the last pack go into one pack file,
// where each version of a file is stored as its difference to another one,
// and the loose files are removed. Versions of a large file (above half a
// megabyte) stay loose: recorded uncompressed (StoredBlob) and compressed
// after the write (Compaction), or here when that did not happen; each then
// costs about a tenth of the file's size.
namespace HistoryPack {

// Changes after which a pack is made.
constexpr int kChangesPerPack = 50;

// Packs when at least kChangesPerPack changes are loose. Nothing is said
// about a failure: the loose objects stay and are tried again next time.
void packWhenDue(HistoryRepo &repo);
// Packs the changes since the last pack now; false with the reason.
bool pack(HistoryRepo &repo, QString *error);
// How many changes are not packed yet (counting stops at kChangesPerPack).
int loosePending(HistoryRepo &repo);

} // namespace HistoryPack
