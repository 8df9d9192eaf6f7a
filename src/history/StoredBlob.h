#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <git2/oid.h>

#include <atomic>
#include <memory>

// Writes one blob in git's loose format with its bytes stored, not
// compressed: the zlib stream is made of stored blocks (five bytes of block
// head every 64 KB) closed by the Adler-32 sum, which every git reader takes
// as it takes a compressed object. Recording a large version then costs its
// SHA-1 and a copy into the page cache instead of a compression several times
// the write of the file itself. The SHA-1 runs on one thread and the object
// file is written on another, both while the caller goes on (writing the data
// file itself). Packing compresses such objects later (HistoryPack).
class StoredBlob
{
public:
    // Starts storing content as a blob in objectsFolder; content must stay as
    // it is until finish() or the end of the object.
    StoredBlob(const QString &objectsFolder, QByteArrayView content, bool sync = true);
    // The same for the size bytes a file holds from its start, read through a
    // buffer of a fixed size on one thread (hashed, summed and written as it
    // is read): a content that is not whole in memory. fd is not kept (the
    // object reads through a duplicate of it).
    StoredBlob(const QString &objectsFolder, int fd, qint64 size, bool sync = true);
    // Waits for the threads; an object not finished leaves nothing behind.
    ~StoredBlob();
    StoredBlob(const StoredBlob &) = delete;
    StoredBlob &operator=(const StoredBlob &) = delete;

    // Waits for the hash alone: the id the blob has (false when the hash failed).
    bool hash(git_oid *id);
    // Waits for the work and puts the object in place (an object already
    // there is kept); false with the reason when a step failed.
    bool finish(git_oid *id, QString *error);

    // Whether the loose object file at path holds its bytes stored this way.
    static bool isStored(const QString &objectPath);
    // Replaces such an object file by the same object compressed (zlib's
    // fastest level); false with the reason, the object then stays as it was.
    // stop, when given and set meanwhile, ends the work early (false).
    static bool compress(const QString &objectPath, QString *error, const std::atomic<bool> *stop = nullptr);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
