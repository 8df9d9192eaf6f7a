#pragma once

// What a parsed base holds besides its bytes; for ParsedBase's own sources.
#include "peers/NameHash.h"
#include "peers/ParsedBase.h"

#include <atomic>
#include <mutex>

namespace PeerBase {

struct ParsedBase::Storage {
    ByteBuffer buffer;
    QByteArray array;
};

struct ParsedBase::NameIndex {
    struct Slot {
        qint32 section = -1; // -1 where empty
        quint32 hash = 0; // of the section's name: most other names are passed without a look at them
    };
    FlatArray<Slot> table; // by name hash
    FlatArray<qint32> next; // the next section of the same name, by section
    FlatArray<quint8> first; // 1 for the first section of its name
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
