#pragma once

#include "app/ByteBuffer.h"

#include <QtGlobal>

#include <sys/types.h>

// Writes a new file from its start, past the page cache where the file system
// allows it (O_DIRECT), through a buffer of a fixed size. A large version of a
// data file stored in the history is read back only when the history is
// packed or shown: kept in the page cache it would take as many fresh pages
// as the file has bytes at every write, and on these machines a fresh page
// costs more than the copy into it. Where direct writes are refused (tmpfs,
// some network file systems) the same bytes are written the usual way.
class UncachedWrite
{
public:
    // The most room() gives at a time.
    static constexpr qsizetype kMostRoom = qsizetype(1) << 20;

    explicit UncachedWrite(int fd);
    UncachedWrite(const UncachedWrite &) = delete;
    UncachedWrite &operator=(const UncachedWrite &) = delete;

    // Room for up to size bytes (at most kMostRoom) at the end of the file,
    // for the caller to fill in place before add().
    char *room(qsizetype size);
    // size bytes of the room were filled.
    void add(qsizetype size) { m_used += size; }
    void put(const char *data, qsizetype size);
    // Writes what is gathered; false (errno set) when a write failed. The
    // caller syncs the file.
    bool finish();
    bool ok() const { return m_ok; }

private:
    // Writes the whole aligned part of what is gathered (all of it when last).
    void drain(bool last);
    bool writeAt(const char *data, qsizetype size);

    int m_fd;
    ByteBuffer m_buffer;
    qsizetype m_used = 0;
    off_t m_offset = 0;
    bool m_direct = false;
    bool m_ok = true;
    int m_error = 0;
};
