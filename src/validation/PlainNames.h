#pragma once

#include <QByteArrayView>

#include <array>
#include <cstring>

// Option names that need nothing from the rules in a kind of section: a
// "name = value" line with such a name is read past without splitting it or
// asking the rules. Most lines of a large file are of a few dozen such names,
// so the question is a few word compares. The rules say which names are
// plain, per class of section (their own code: a chan_sip section kind, a
// PJSIP object type); a line whose section has no class is always asked.
namespace ConfigCheck {

class PlainNames
{
public:
    // Whether name (without blanks around it) is plain in the class.
    bool contains(QByteArrayView name, int cls) const
    {
        Word w;
        if (!word(name, &w))
            return false;
        const Entry &e = m_entries[slot(w, cls)];
        return e.used && e.cls == cls && e.size == w.size && e.first == w.first && e.second == w.second;
    }
    void add(QByteArrayView name, int cls)
    {
        Word w;
        if (!word(name, &w))
            return;
        m_entries[slot(w, cls)] = Entry{w.first, w.second, w.size, qint16(cls), true};
    }

private:
    static constexpr qsizetype kLongest = 16;
    static constexpr int kSlotBits = 9;
    // A name of up to 16 bytes as two words and its size: two loads that may
    // overlap, which together hold every byte of it.
    struct Word {
        quint64 first = 0;
        quint64 second = 0;
        qint16 size = 0;
    };
    struct Entry {
        quint64 first = 0;
        quint64 second = 0;
        qint16 size = 0;
        qint16 cls = 0;
        bool used = false;
    };
    static bool word(QByteArrayView name, Word *w)
    {
        const qsizetype size = name.size();
        if (size > kLongest || size == 0)
            return false;
        const char *p = name.data();
        w->size = qint16(size);
        if (size >= 8) {
            std::memcpy(&w->first, p, 8);
            std::memcpy(&w->second, p + size - 8, 8);
        } else if (size >= 4) {
            quint32 a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + size - 4, 4);
            w->first = a | (quint64(b) << 32);
        } else {
            for (qsizetype i = 0; i < size; ++i)
                w->first |= quint64(static_cast<unsigned char>(p[i])) << (8 * i);
        }
        return true;
    }
    static unsigned slot(const Word &w, int cls)
    {
        const quint64 h = (w.first ^ (w.second * 0x9E3779B97F4A7C15ull) ^ quint64(w.size) ^ (quint64(cls) << 56))
            * 0xBF58476D1CE4E5B9ull;
        return unsigned(h >> (64 - kSlotBits));
    }
    std::array<Entry, 1 << kSlotBits> m_entries{};
};

} // namespace ConfigCheck
