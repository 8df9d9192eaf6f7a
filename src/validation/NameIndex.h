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
    // Room for names of size bytes in all.
    void reserve(qsizetype size) { m_bytes.resize(std::max(size, m_bytes.size())); }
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
// Inline and without a call for the tail: names are mostly a few bytes long.
inline quint64 hash64(QByteArrayView bytes)
{
    quint64 h = 0x9E3779B97F4A7C15ull ^ quint64(bytes.size());
    const char *p = bytes.data();
    qsizetype left = bytes.size();
    const auto mix = [&h](quint64 word) {
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
    };
    for (; left > 8; left -= 8, p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        mix(word);
    }
    if (left >= 4) {
        // Two loads that may overlap hold the last four to eight bytes.
        quint32 low, high;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + left - 4, 4);
        mix(low | (quint64(high) << 32));
    } else if (left > 0) {
        const auto byte = [p](qsizetype i) { return quint64(static_cast<unsigned char>(p[i])); };
        mix(byte(0) | (byte(left / 2) << 8) | (byte(left - 1) << 16));
    }
    return h * 0x94D049BB133111EBull;
}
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
// The records of source (count of them, source[i] for each) sorted into *out.
template <typename Record, typename Source>
void sortByHash(const Source &source, qsizetype count, FlatArray<Record> *out)
{
    constexpr int kBits = 11;
    constexpr quint32 kMask = (1u << kBits) - 1;
    // Every count of the three passes in one read of the records.
    static_assert(3 * kBits >= 32, "three passes cover the hash");
    quint32 counts[3][kMask + 2] = {};
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 hash = source[i].hash;
        ++counts[0][(hash & kMask) + 1];
        ++counts[1][((hash >> kBits) & kMask) + 1];
        ++counts[2][((hash >> (2 * kBits)) & kMask) + 1];
    }
    for (auto &pass : counts) {
        for (quint32 i = 1; i <= kMask + 1; ++i)
            pass[i] += pass[i - 1];
    }
    FlatArray<Record> other;
    other.resize(count, Record{});
    out->resize(count, Record{});
    Record *first = other.data();
    for (qsizetype i = 0; i < count; ++i) {
        const Record &r = source[i];
        first[counts[0][r.hash & kMask]++] = r;
    }
    Record *second = out->data();
    for (const Record &r : other)
        second[counts[1][(r.hash >> kBits) & kMask]++] = r;
    for (const Record &r : *out)
        first[counts[2][(r.hash >> (2 * kBits)) & kMask]++] = r;
    std::swap(*out, other);
}

template <typename Record>
void sortByHash(FlatArray<Record> *records)
{
    FlatArray<Record> sorted;
    sortByHash(*records, records->size(), &sorted);
    std::swap(*records, sorted);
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
