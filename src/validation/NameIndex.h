#pragma once

#include "app/ByteBuffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <cstring>
#include <utility>

// Names kept for a whole check (section names, contexts, references) in one
// growing buffer, and found again by a hash of their letters in any case.
// Built for a hundred thousand sections without an allocation per name.
namespace ConfigCheck {

struct NameRef {
    quint32 offset = 0;
    quint32 size = 0;
};

class NameArena
{
public:
    NameRef add(QByteArrayView name)
    {
        const qsizetype at = m_used;
        m_used += name.size();
        if (m_used > m_bytes.size())
            m_bytes.resize(std::max<qsizetype>(m_used, std::max<qsizetype>(256, m_bytes.size() * 2)));
        if (!name.isEmpty())
            std::memcpy(m_bytes.data() + at, name.data(), size_t(name.size()));
        return NameRef{quint32(at), quint32(name.size())};
    }
    // Empty again, keeping the memory for the next names.
    void clear() { m_used = 0; }
    QByteArrayView at(NameRef ref) const { return QByteArrayView(m_bytes.constData() + ref.offset, ref.size); }

private:
    ByteBuffer m_bytes; // its size is the room; m_used of it hold names
    qsizetype m_used = 0;
};

// FNV-1a over the bytes with ASCII letters lowered: names that differ only
// in letter case hash alike.
quint32 hashNoCase(QByteArrayView name);
// A hash of the exact bytes, eight at a time, and the same folded to 32 bits.
quint64 hash64(QByteArrayView bytes);
inline quint32 hashBytes(QByteArrayView bytes)
{
    const quint64 h = hash64(bytes);
    return quint32(h ^ (h >> 32));
}

// An item and its hash, sorted by sortByHash.
struct Hashed {
    quint32 hash;
    quint32 item;
};

// Sorts records with a 32-bit member hash by it, keeping the order of records
// of equal hash: three passes of counting over eleven bits each, no
// comparisons; each pass writes to few enough places at once to stay in the
// cache.
template <typename Record>
void sortByHash(FlatArray<Record> *records)
{
    FlatArray<Record> other;
    other.resize(records->size(), Record{});
    constexpr int kBits = 11;
    constexpr quint32 kMask = (1u << kBits) - 1;
    for (int shift = 0; shift < 32; shift += kBits) {
        quint32 counts[kMask + 2] = {};
        for (const Record &r : *records)
            ++counts[((r.hash >> shift) & kMask) + 1];
        for (quint32 i = 1; i <= kMask + 1; ++i)
            counts[i] += counts[i - 1];
        Record *out = other.data();
        for (const Record &r : *records)
            out[counts[(r.hash >> shift) & kMask]++] = r;
        std::swap(*records, other);
    }
}

// Items 0, 1, 2... added in order with their hash; candidates() walks the
// items of a hash in the order they were added (other items of a colliding
// hash come along: the caller compares).
class HashIndex
{
public:
    HashIndex() = default;
    HashIndex(HashIndex &&) = default;
    HashIndex &operator=(HashIndex &&) = default;
    HashIndex(const HashIndex &other)
        : m_count(other.m_count)
    {
        m_slots.resize(other.m_slots.size(), Slot{});
        std::copy(other.m_slots.begin(), other.m_slots.end(), m_slots.begin());
    }
    HashIndex &operator=(const HashIndex &other)
    {
        if (this != &other)
            *this = HashIndex(other);
        return *this;
    }

    void add(quint32 hash);
    qsizetype size() const { return m_count; }

    template <typename F> // F(quint32 item) -> bool: true stops the walk
    void candidates(quint32 hash, F &&f) const
    {
        if (m_slots.isEmpty())
            return;
        const quint32 mask = quint32(m_slots.size() - 1);
        const Slot *table = m_slots.data();
        for (quint32 i = hash & mask;; i = (i + 1) & mask) {
            const Slot &slot = table[i];
            if (slot.item == 0)
                return;
            if (slot.hash == hash && f(slot.item - 1))
                return;
        }
    }

private:
    // The hash beside the item: a walk reads one place in memory per step.
    struct Slot {
        quint32 hash = 0;
        quint32 item = 0; // item + 1, 0 for a free slot
    };
    void place(quint32 hash, quint32 item);
    FlatArray<Slot> m_slots;
    qsizetype m_count = 0;
};

} // namespace ConfigCheck
