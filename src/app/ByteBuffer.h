#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <type_traits>

// Bytes of a whole data file, of its rendering or of an index over it. Fresh
// memory costs most the first time it is touched, so a large buffer is a
// mapping of its own, in whole units of 2 MB, and one given back is kept for
// the next large buffer of the process: a base written replaces the one it was
// made from, and its pages are in place already. (Why its pages are ordinary
// ones and not huge pages: see mapPages in the source.) Small buffers come from
// the heap. The data file itself is never mapped: a file truncated by another
// program would end the process.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    explicit ByteBuffer(qsizetype capacity) { reserve(capacity); }
    ~ByteBuffer() { release(); }
    ByteBuffer(ByteBuffer &&other) noexcept { take(other); }
    ByteBuffer &operator=(ByteBuffer &&other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;

    char *data() { return m_data; }
    const char *constData() const { return m_data; }
    const char *data() const { return m_data; }
    qsizetype size() const { return m_size; }
    qsizetype capacity() const { return m_capacity; }
    bool isEmpty() const { return m_size == 0; }
    QByteArrayView view() const { return QByteArrayView(m_data, m_size); }
    // A copy of the bytes (for callers that need a QByteArray of their own).
    QByteArray toByteArray() const { return QByteArray(m_data, m_size); }

    // Room for capacity bytes in all; the bytes held stay.
    void reserve(qsizetype capacity);
    // The size, growing the room when needed; new bytes are not initialised.
    void resize(qsizetype size)
    {
        if (size > m_capacity)
            reserve(grown(size));
        m_size = size;
    }
    void append(const char *data, qsizetype size)
    {
        if (size <= 0)
            return; // an empty view may have no data pointer at all
        if (m_size + size > m_capacity)
            reserve(grown(m_size + size));
        std::memcpy(m_data + m_size, data, size_t(size));
        m_size += size;
    }
    void append(QByteArrayView bytes) { append(bytes.data(), bytes.size()); }
    void append(char c)
    {
        if (m_size == m_capacity)
            reserve(grown(m_size + 1));
        m_data[m_size++] = c;
    }
    void clear() { m_size = 0; }

    // From this size on, buffers are mappings of their own (see above).
    static constexpr qsizetype kHugeFrom = qsizetype(1) << 20;

private:
    qsizetype grown(qsizetype needed) const { return qMax(needed, m_capacity + m_capacity / 2 + 64); }
    void release();
    void take(ByteBuffer &other)
    {
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        m_mapped = other.m_mapped;
        other.m_data = nullptr;
        other.m_size = other.m_capacity = 0;
        other.m_mapped = false;
    }

    char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    bool m_mapped = false; // a mapping of its own, not the heap
};

// A growing array of plain records in a ByteBuffer (an index over a base).
template <typename T>
class FlatArray
{
    static_assert(std::is_trivially_copyable_v<T>, "records are copied as bytes");

public:
    qsizetype size() const { return m_bytes.size() / qsizetype(sizeof(T)); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    void reserve(qsizetype count) { m_bytes.reserve(count * qsizetype(sizeof(T))); }
    void append(const T &value) { m_bytes.append(reinterpret_cast<const char *>(&value), qsizetype(sizeof(T))); }
    // count records of fill.
    void resize(qsizetype count, const T &fill)
    {
        const qsizetype from = size();
        m_bytes.resize(count * qsizetype(sizeof(T)));
        for (qsizetype i = from; i < count; ++i)
            data()[i] = fill;
    }
    T *data() { return reinterpret_cast<T *>(m_bytes.data()); }
    const T *data() const { return reinterpret_cast<const T *>(m_bytes.constData()); }
    T &operator[](qsizetype i) { return data()[i]; }
    const T &operator[](qsizetype i) const { return data()[i]; }
    T &first() { return data()[0]; }
    const T &first() const { return data()[0]; }
    T &last() { return data()[size() - 1]; }
    const T &last() const { return data()[size() - 1]; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + size(); }
    T *begin() { return data(); }
    T *end() { return data() + size(); }
    void clear() { m_bytes.clear(); }

private:
    ByteBuffer m_bytes;
};
