#include "app/ByteBuffer.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <sys/mman.h>

namespace {

// Large buffers are mapped in whole units of this size, so that one given
// back fits the next of about the same size.
constexpr size_t kUnit = size_t(2) << 20;

// Mappings given back and kept for the next buffer: a base written replaces
// the one it was made from, and the next operation needs as much again.
// Their pages are in place already, so the next buffer costs no faults.
class KeptMappings
{
public:
    // A kept mapping of at least `length` bytes (and not more than twice), or null.
    char *take(size_t length, size_t *taken)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int best = -1;
        for (int i = 0; i < m_count; ++i) {
            if (m_kept[i].length >= length && m_kept[i].length <= 2 * length
                && (best < 0 || m_kept[i].length < m_kept[best].length))
                best = i;
        }
        if (best < 0)
            return nullptr;
        char *data = m_kept[best].data;
        *taken = m_kept[best].length;
        m_total -= m_kept[best].length;
        m_kept[best] = m_kept[--m_count];
        return data;
    }
    // Keeps the mapping. When there is no room, the smallest of those kept
    // and this one gives way to the larger: what is given back in *dropped
    // (null or this one's place) is for the caller to unmap.
    void keep(char *data, size_t length, char **dropped, size_t *droppedLength)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *dropped = nullptr;
        if (m_count == kSlots || m_total + length > kMost) {
            int smallest = -1;
            for (int i = 0; i < m_count; ++i) {
                if (smallest < 0 || m_kept[i].length < m_kept[smallest].length)
                    smallest = i;
            }
            if (smallest < 0 || m_kept[smallest].length >= length
                || m_total - m_kept[smallest].length + length > kMost) {
                *dropped = data;
                *droppedLength = length;
                return;
            }
            *dropped = m_kept[smallest].data;
            *droppedLength = m_kept[smallest].length;
            m_total -= m_kept[smallest].length;
            m_kept[smallest] = m_kept[--m_count];
        }
        m_kept[m_count++] = {data, length};
        m_total += length;
    }

private:
    // A check of a large file alone takes about ten (its lists grow in
    // chunks of 2 MB).
    static constexpr int kSlots = 16;
    static constexpr size_t kMost = size_t(96) << 20;
    struct Kept {
        char *data;
        size_t length;
    };
    std::mutex m_mutex;
    Kept m_kept[kSlots] = {};
    int m_count = 0;
    size_t m_total = 0;
};

KeptMappings &keptMappings()
{
    static KeptMappings *kept = new KeptMappings; // lives as long as the process
    return *kept;
}

size_t roundUp(size_t size, size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

// A mapping of its own, of ordinary pages. Marking it for transparent huge
// pages was tried and measured in the command-line tool: a huge page the
// kernel takes from memory it recycles costs about half the same bytes in
// small pages, but one it takes from memory not touched for a while costs ten
// times as much (the zeroing of 2 MB that the host backs afresh), and writes
// that fill the page cache use up the recycled ones. Small pages cost the
// same every time.
char *mapPages(size_t length)
{
    void *data = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return data == MAP_FAILED ? nullptr : static_cast<char *>(data);
}

} // namespace

void ByteBuffer::reserve(qsizetype capacity)
{
    if (capacity <= m_capacity)
        return;
    char *fresh = nullptr;
    bool mapped = false;
    qsizetype room = capacity;
    if (capacity >= kHugeFrom) {
        // An eighth to spare: the pages past the bytes written are never
        // touched (they cost nothing), and a base that grows a little (or its
        // lines' ends become CR LF) still fits the mapping of the one before.
        size_t length = roundUp(size_t(capacity) + size_t(capacity) / 8, kUnit);
        fresh = keptMappings().take(length, &length);
        if (!fresh)
            fresh = mapPages(length);
        mapped = fresh != nullptr;
        room = qsizetype(length);
    }
    if (!fresh) {
        fresh = static_cast<char *>(std::malloc(size_t(capacity)));
        room = capacity;
    }
    if (!fresh)
        throw std::bad_alloc();
    if (m_size > 0)
        std::memcpy(fresh, m_data, size_t(m_size));
    const qsizetype size = m_size;
    release();
    m_data = fresh;
    m_size = size;
    m_capacity = room;
    m_mapped = mapped;
}

void ByteBuffer::release()
{
    if (m_data) {
        if (m_mapped) {
            char *dropped = nullptr;
            size_t droppedLength = 0;
            keptMappings().keep(m_data, size_t(m_capacity), &dropped, &droppedLength);
            if (dropped)
                ::munmap(dropped, droppedLength);
        } else
            std::free(m_data);
    }
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_mapped = false;
}
