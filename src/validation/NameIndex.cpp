/*
 * Hashes names without regard to ASCII letter case, and keeps HashIndex's open-addressing table:
 * items are numbered in the order they are added, stored as item + 1 beside their hash, and found
 * by a walk that starts at hash & mask and ends at the first free slot.
 */
#include "validation/NameIndex.h"

#include <cstring>
#include <utility>

namespace ConfigCheck {

quint32 hashNoCase(QByteArrayView name)
{
    // The FNV-1a offset basis and prime; only 'A' to 'Z' are lowered (+32), so "Peer" and "peer"
    // hash alike while bytes from 0x80 pass unchanged.
    quint32 h = 2166136261u;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        h = (h ^ (u >= 'A' && u <= 'Z' ? u + 32u : u)) * 16777619u;
    }
    return h;
}

void HashIndex::add(quint32 hash)
{
    ++m_count;
    // At most half full: the walks stay short.
    if (quint64(m_count) * 2 > quint64(m_slots.size())) {
        const FlatArray<Slot> old = std::exchange(m_slots, FlatArray<Slot>());
        m_slots.resize(old.isEmpty() ? 64 : old.size() * 2, Slot{});
        // Again in the order of adding, so equal hashes keep their order.
        FlatArray<Slot> items;
        items.resize(m_count - 1, Slot{});
        for (const Slot &slot : old) {
            if (slot.item)
                items[slot.item - 1] = slot;
        }
        for (const Slot &slot : items)
            place(slot.hash, slot.item - 1);
    }
    place(hash, quint32(m_count - 1));
}

void HashIndex::place(quint32 hash, quint32 item)
{
    const quint32 mask = quint32(m_slots.size() - 1);
    quint32 i = hash & mask;
    while (m_slots[i].item != 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, item + 1};
}

} // namespace ConfigCheck
