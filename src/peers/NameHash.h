#pragma once

#include <QByteArrayView>

#include <cstring>

// Hashing and comparing section names, which are short (numbers mostly).
namespace PeerBase {

// Eight bytes at a time, multiplied and folded.
inline quint32 nameHash(QByteArrayView name)
{
    quint64 h = quint64(name.size()) * 0x9E3779B97F4A7C15ULL;
    const char *p = name.data();
    qsizetype left = name.size();
    while (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, p, size_t(qMin<qsizetype>(left, 8)));
        h = (h ^ word) * 0xD6E8FEB86659FD93ULL;
        h ^= h >> 32;
        p += 8;
        left -= 8;
    }
    return quint32(h);
}

// The same bytes: short names compared without a call.
inline bool sameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace PeerBase
