#pragma once

#include <QString>

// Versions recorded uncompressed (StoredBlob) are compressed on a thread of
// their own once the write has returned, at a low priority: the user waits
// for the write and its record, not for the compression. The object is whole
// and valid either way. The program does not wait for it at its end; an
// object left uncompressed then is compressed at the next packing.
namespace Compaction {

// Compresses the loose object file at objectPath later, if it is stored.
void later(const QString &objectPath);
// Waits until every object handed over so far has been dealt with.
void wait();
// Off: objects handed over stay as they are (for the tests of the packing).
void setEnabled(bool enabled);

} // namespace Compaction
