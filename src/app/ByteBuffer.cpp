#include "app/ByteBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t roundUp(size_t size, size_t unit)
{
    return (size + unit - 1) / unit * unit;
}

// Whole huge pages: a mapping 2 MB aligned, marked for transparent huge pages.
char *mapHuge(size_t length)
{
    // Mapped with a huge page to spare, then trimmed to the aligned part.
    const size_t span = length + kHugePage;
    void *raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t start = uintptr_t(raw);
    const uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start)
        ::munmap(raw, aligned - start);
    const uintptr_t end = start + span;
    if (end > aligned + length)
        ::munmap(reinterpret_cast<void *>(aligned + length), end - (aligned + length));
    // Only advice: without huge pages the buffer works all the same.
    ::madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<char *>(aligned);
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
        const size_t length = roundUp(size_t(capacity), kHugePage);
        fresh = mapHuge(length);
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
        if (m_mapped)
            ::munmap(m_data, size_t(m_capacity));
        else
            std::free(m_data);
    }
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_mapped = false;
}
