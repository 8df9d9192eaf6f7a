#pragma once

// The keys the dialplan rules compare extensions and labels by. Not for use
// outside src/validation.

#include "validation/NameIndex.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <cstring>
#include <utility>

namespace ConfigCheck {

// A key being put together, in a buffer kept from line to line.
class KeyBytes
{
public:
    void clear() { m_size = 0; }
    void append(char c)
    {
        reserve(1);
        m_bytes[m_size++] = c;
    }
    void append(const char *data, qsizetype size)
    {
        if (size == 0)
            return; // data may be null
        reserve(size);
        std::memcpy(m_bytes.data() + m_size, data, size_t(size));
        m_size += size;
    }
    const char *data() const { return m_bytes.constData(); }
    qsizetype size() const { return m_size; }

private:
    void reserve(qsizetype more)
    {
        if (m_size + more > m_bytes.size())
            m_bytes.resize(std::max<qsizetype>(256, (m_size + more) * 2));
    }
    QByteArray m_bytes;
    qsizetype m_size = 0;
};

// An extension (or caller id) as Asterisk compares them: blanks and "-"
// outside [...] do not count; in a pattern ("_...") each place is the set of
// characters it takes, so "_X." and "_[0-9]." are the same extension. A
// place is written as X, Z or N for [0-9], [1-9] and [2-9] (in any letter
// case in the file), as its one character, or as [...] listing them in order.
void normalise(QByteArrayView ext, KeyBytes *out);

// Keys of the section being read with a value each, compared exactly, in a
// small table that the next section starts afresh: a context holds a few
// dozen lines, and a table of that size stays in the cache.
class SectionKeys
{
public:
    void reset()
    {
        m_arena.clear();
        if (m_used == 0)
            return;
        m_used = 0;
        if (++m_generation == 0) {
            m_slots.fill(Slot());
            m_generation = 1;
        }
    }
    // The line of key when the section has it already, else adds it and
    // gives 0.
    quint32 insert(QByteArrayView key, quint64 hash, quint32 line, int value = 0)
    {
        if (const Slot *slot = find(key, hash))
            return slot->line;
        if (quint64(m_used + 1) * 2 > quint64(m_slots.size()))
            grow();
        place(Slot{hash, m_generation, line, m_arena.add(key), value});
        ++m_used;
        return 0;
    }
    const int *value(QByteArrayView key, quint64 hash) const
    {
        const Slot *slot = find(key, hash);
        return slot ? &slot->value : nullptr;
    }

private:
    struct Slot {
        quint64 hash = 0;
        quint32 generation = 0; // a slot of an earlier section is free
        quint32 line = 0;
        NameRef key;
        int value = 0;
    };
    const Slot *find(QByteArrayView key, quint64 hash) const
    {
        if (m_slots.isEmpty())
            return nullptr;
        const quint32 mask = quint32(m_slots.size() - 1);
        const Slot *table = m_slots.constData();
        for (quint32 i = quint32(hash) & mask;; i = (i + 1) & mask) {
            const Slot &slot = table[i];
            if (slot.generation != m_generation)
                return nullptr;
            if (slot.hash == hash && m_arena.at(slot.key) == key)
                return &slot;
        }
    }
    void place(const Slot &slot)
    {
        const quint32 mask = quint32(m_slots.size() - 1);
        Slot *table = m_slots.data();
        quint32 i = quint32(slot.hash) & mask;
        while (table[i].generation == m_generation)
            i = (i + 1) & mask;
        table[i] = slot;
    }
    void grow()
    {
        const QList<Slot> old = std::exchange(m_slots, QList<Slot>(std::max<qsizetype>(64, m_slots.size() * 2)));
        for (const Slot &slot : old) {
            if (slot.generation == m_generation)
                place(slot);
        }
    }
    QList<Slot> m_slots;
    NameArena m_arena;
    quint32 m_generation = 1;
    qsizetype m_used = 0;
};

} // namespace ConfigCheck
