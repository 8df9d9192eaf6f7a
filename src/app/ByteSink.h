#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <functional>

class ByteBuffer;

// Where a producer of content puts its bytes, in order. Small pieces are
// gathered in the sink's buffer; what the sink does with a full buffer (write
// it to a file, keep it, count it) is its own affair. A producer that hands a
// large run at once may have it passed on without a copy.
class ByteSink
{
public:
    virtual ~ByteSink() = default;
    ByteSink(const ByteSink &) = delete;
    ByteSink &operator=(const ByteSink &) = delete;

    void put(const char *data, qsizetype size)
    {
        if (size <= m_limit - m_at) {
            if (size > 0) // an empty view may have no data pointer at all
                std::memcpy(m_at, data, size_t(size));
            m_at += size;
        } else {
            putLong(data, size);
        }
    }
    void put(QByteArrayView bytes) { put(bytes.data(), bytes.size()); }
    void putCrLf()
    {
        if (m_limit - m_at < 2)
            makeRoom(2);
        m_at[0] = '\r';
        m_at[1] = '\n';
        m_at += 2;
    }
    // A line's text followed by CR LF.
    void putLine(const char *data, qsizetype size)
    {
        if (size + 2 <= m_limit - m_at) {
            if (size > 0)
                std::memcpy(m_at, data, size_t(size));
            m_at[size] = '\r';
            m_at[size + 1] = '\n';
            m_at += size + 2;
        } else {
            put(data, size);
            putCrLf();
        }
    }
    // Room for at least `size` bytes (for a sink that drains, no more than
    // its buffer holds): the producer writes there, then calls advance().
    char *room(qsizetype size)
    {
        if (m_limit - m_at < size)
            makeRoom(size);
        return m_at;
    }
    void advance(qsizetype size) { m_at += size; }
    // The room every sink can give (a sink that drains gives no more than its buffer).
    static constexpr qsizetype kLeastRoom = 64 * 1024;
    // Hands on what the buffer holds; called once the producer is done.
    virtual void finish() { flush(); }
    // Bytes taken so far.
    qint64 total() const { return m_passed + (m_at - m_begin); }

protected:
    ByteSink() = default;
    // The sink's buffer: [begin, limit), filled up to at.
    void setBuffer(char *begin, char *limit)
    {
        m_begin = m_at = begin;
        m_limit = limit;
    }
    // Takes what the buffer holds, [m_begin, m_at); the buffer is empty after.
    virtual void drain(const char *data, qsizetype size) = 0;
    // Room for at least `size` more bytes in the buffer (by draining it, or by
    // a larger buffer). The default drains.
    virtual void makeRoom(qsizetype size);
    // A piece larger than the room left. The default drains the buffer and
    // drains a piece larger than the whole buffer at once, uncopied.
    virtual void putLong(const char *data, qsizetype size);
    void flush();

    char *m_begin = nullptr;
    char *m_at = nullptr;
    char *m_limit = nullptr;
    qint64 m_passed = 0; // bytes drained so far
};

// A sink that keeps everything in one ByteBuffer.
class ByteBufferSink : public ByteSink
{
public:
    explicit ByteBufferSink(ByteBuffer *out, qsizetype expected = 0);
    // Sets the buffer's size to what it holds.
    void finish() override;

protected:
    void drain(const char *, qsizetype) override {}
    void makeRoom(qsizetype size) override;
    void putLong(const char *data, qsizetype size) override;

private:
    void grow(qsizetype size);
    ByteBuffer *m_out;
};

// A sink that only counts.
class CountingSink : public ByteSink
{
public:
    CountingSink()
    {
        thread_local char buffer[kLeastRoom];
        setBuffer(buffer, buffer + kLeastRoom);
    }

protected:
    void drain(const char *, qsizetype) override {}
    void putLong(const char *, qsizetype size) override
    {
        flush();
        m_passed += size;
    }
};

// Content made on demand: each call hands the whole content to the sink, in
// order, and may be made again (a write that has to start over calls it
// twice).
using Producer = std::function<void(ByteSink &sink)>;
