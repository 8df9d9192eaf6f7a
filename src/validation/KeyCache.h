#pragma once

#include <QByteArrayView>

#include <array>
#include <cstring>

// What a rule found out about an option name, kept for the next line with
// the same name: a file repeats a few dozen names thousands of times, and
// comparing the bytes again costs less than looking the name up anew.
namespace ConfigCheck {

template <typename Value>
class KeyCache
{
public:
    // The value kept for exactly these bytes, or null.
    const Value *find(QByteArrayView key) const
    {
        const Entry &e = m_entries[slot(key)];
        if (!e.used || e.size != key.size())
            return nullptr;
        return same(e.bytes, key.data(), key.size()) ? &e.value : nullptr;
    }
    void put(QByteArrayView key, const Value &value)
    {
        if (key.size() > kLongest)
            return;
        Entry &e = m_entries[slot(key)];
        e.used = true;
        e.size = quint8(key.size());
        if (!key.isEmpty())
            std::memcpy(e.bytes, key.data(), size_t(key.size()));
        e.value = value;
    }

private:
    static constexpr qsizetype kLongest = 31;
    static constexpr unsigned kSlots = 256;
    struct Entry {
        bool used = false;
        quint8 size = 0;
        char bytes[kLongest];
        Value value{};
    };
    // Names are short: two loads that may overlap compare them, where a
    // call to memcmp or a loop over the bytes would cost more than the rest
    // of the lookup.
    template <typename Word>
    static bool sameWords(const char *a, const char *b, qsizetype size)
    {
        Word x, y, u, v;
        std::memcpy(&x, a, sizeof(Word));
        std::memcpy(&y, b, sizeof(Word));
        std::memcpy(&u, a + size - sizeof(Word), sizeof(Word));
        std::memcpy(&v, b + size - sizeof(Word), sizeof(Word));
        return x == y && u == v;
    }
    static bool same(const char *a, const char *b, qsizetype size)
    {
        if (size >= 16)
            return std::memcmp(a, b, size_t(size)) == 0;
        if (size >= 8)
            return sameWords<quint64>(a, b, size);
        if (size >= 4)
            return sameWords<quint32>(a, b, size);
        for (qsizetype i = 0; i < size; ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    static unsigned slot(QByteArrayView key)
    {
        if (key.isEmpty())
            return 0;
        const unsigned first = static_cast<unsigned char>(key[0]);
        const unsigned second = key.size() > 1 ? static_cast<unsigned char>(key[1]) : 0u;
        const unsigned last = static_cast<unsigned char>(key[key.size() - 1]);
        return (unsigned(key.size()) * 131u + first * 31u + second * 7u + last) % kSlots;
    }
    std::array<Entry, kSlots> m_entries{};
};

} // namespace ConfigCheck
