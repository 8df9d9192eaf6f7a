#pragma once

// What a parsed base holds besides its bytes; for ParsedBase's own sources.
#include "peers/ParsedBase.h"

#include <atomic>
#include <mutex>

namespace PeerBase {

struct ParsedBase::Storage {
    ByteBuffer buffer;
    QByteArray array;
};

struct ParsedBase::NameIndex {
    FlatArray<qint32> table; // section index by name hash, -1 where empty
    FlatArray<qint32> next; // the next section of the same name, by section
};

struct ParsedBase::Index {
    FlatArray<Section> sections;
    qsizetype textBytes = 0; // the bytes of all lines without their line ends
    // Built on first use (a listing never needs it); shared with the bases
    // made from this one by afterEdits, whose names are the same.
    struct Names {
        std::once_flag once;
        NameIndex index;
        std::atomic<bool> built{false};
        // Lookups made before the index was built: a few are cheaper as a
        // walk over the sections than building the index.
        std::atomic<int> lookups{0};
    };
    std::shared_ptr<Names> names = std::make_shared<Names>();
};

} // namespace PeerBase
