/*
 * The base sink drains its buffer and counts the drained bytes in m_passed; ByteBufferSink writes
 * directly into one ByteBuffer, so growing it must re-point the window at the moved memory.
 */
#include "app/ByteSink.h"

#include "app/ByteBuffer.h"

void ByteSink::flush()
{
    if (m_at > m_begin) {
        drain(m_begin, m_at - m_begin);
        m_passed += m_at - m_begin;
        m_at = m_begin;
    }
}

void ByteSink::makeRoom(qsizetype size)
{
    Q_UNUSED(size);
    flush();
}

void ByteSink::putLong(const char *data, qsizetype size)
{
    flush();
    // With the buffer just flushed, a piece too large for all of it is drained uncopied.
    if (size >= m_limit - m_begin) {
        drain(data, size);
        m_passed += size;
        return;
    }
    std::memcpy(m_at, data, size_t(size));
    m_at += size;
}

ByteBufferSink::ByteBufferSink(ByteBuffer *out, qsizetype expected)
    : m_out(out)
{
    m_out->clear();
    m_out->reserve(qMax<qsizetype>(expected, 64));
    setBuffer(m_out->data(), m_out->data() + m_out->capacity());
}

void ByteBufferSink::grow(qsizetype size)
{
    const qsizetype used = m_at - m_begin;
    // The size must match the written bytes first, since reserve copies only the buffer's size
    // into the new memory.
    m_out->resize(used);
    m_out->reserve(qMax(used + size, 2 * m_out->capacity()));
    setBuffer(m_out->data(), m_out->data() + m_out->capacity());
    m_at += used;
}

void ByteBufferSink::makeRoom(qsizetype size)
{
    grow(size);
}

void ByteBufferSink::putLong(const char *data, qsizetype size)
{
    grow(size);
    std::memcpy(m_at, data, size_t(size));
    m_at += size;
}

void ByteBufferSink::finish()
{
    m_out->resize(m_at - m_begin);
}
