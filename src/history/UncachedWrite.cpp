#include "history/UncachedWrite.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Direct writes start and end on the device's blocks; 4 KB covers every
// block size in use.
constexpr qsizetype kAlign = 4096;
// The buffer: a mapping of its own (see ByteBuffer), so aligned to the page
// as direct writes need, with room for kMostRoom past a partly filled block.
constexpr qsizetype kCapacity = qsizetype(2) << 20;

} // namespace

UncachedWrite::UncachedWrite(int fd)
    : m_fd(fd)
    , m_buffer(kCapacity)
{
    const int flags = ::fcntl(fd, F_GETFL);
    m_direct = flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_DIRECT) == 0;
}

char *UncachedWrite::room(qsizetype size)
{
    Q_ASSERT(size <= kMostRoom);
    if (m_used + size > kCapacity)
        drain(false);
    return m_buffer.data() + m_used;
}

void UncachedWrite::put(const char *data, qsizetype size)
{
    while (size > 0) {
        const qsizetype n = std::min(size, kMostRoom);
        std::memcpy(room(n), data, size_t(n));
        add(n);
        data += n;
        size -= n;
    }
}

bool UncachedWrite::writeAt(const char *data, qsizetype size)
{
    while (size > 0 && m_ok) {
        const ssize_t n = ::pwrite(m_fd, data, size_t(size), m_offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EINVAL && m_direct) {
            // The file system takes no direct write after all: the usual way.
            const int flags = ::fcntl(m_fd, F_GETFL);
            m_direct = false;
            if (flags >= 0 && ::fcntl(m_fd, F_SETFL, flags & ~O_DIRECT) == 0)
                continue;
        }
        if (n <= 0) {
            m_ok = false;
            m_error = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        size -= n;
        m_offset += n;
    }
    return m_ok;
}

void UncachedWrite::drain(bool last)
{
    if (!m_ok) {
        m_used = 0;
        return;
    }
    const qsizetype whole = m_direct ? m_used / kAlign * kAlign : m_used;
    if (whole > 0 && !writeAt(m_buffer.data(), whole))
        return;
    m_used -= whole;
    std::memmove(m_buffer.data(), m_buffer.data() + whole, size_t(m_used));
    if (!last || m_used == 0)
        return;
    // The last partial block goes the usual way.
    const int flags = ::fcntl(m_fd, F_GETFL);
    m_direct = false;
    if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_DIRECT) != 0) {
        m_ok = false;
        m_error = errno;
        return;
    }
    writeAt(m_buffer.data(), m_used);
    m_used = 0;
}

bool UncachedWrite::finish()
{
    drain(true);
    if (!m_ok)
        errno = m_error;
    return m_ok;
}
