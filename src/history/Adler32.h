#pragma once

#include <cstddef>
#include <cstdint>

// The Adler-32 checksum of zlib streams, continued from `adler` (1 for a new
// stream), as zlib's adler32() computes it, on the processor's vector
// instructions where it has them: several times faster than zlib's own loop
// over a large uncompressed object.
namespace Adler32 {

uint32_t update(uint32_t adler, const unsigned char *data, size_t size);

} // namespace Adler32
