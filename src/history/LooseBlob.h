#pragma once

#include <QByteArray>
#include <QString>

#include <git2/oid.h>

#include <memory>

// Writes one blob into a repository's object folder, in git's loose format
// (zlib of "blob SIZE\0" and the bytes, named by the SHA-1 of the same), as
// the bytes come, so that no copy of a large file is made. It does what
// libgit2's own loose writer does at a fraction of the CPU: the hash runs on
// the processor's SHA instructions where it has them, and the compression
// level is chosen by the caller (Z_BEST_SPEED for a file being recorded; the
// packs made later compress again anyway). A large version is stored faster
// still by StoredBlob.
class LooseBlob
{
public:
    // objectsFolder: the repository's "objects" folder. size: the blob's
    // length, which its header states before the first byte.
    LooseBlob(const QString &objectsFolder, qint64 size, int compressionLevel = 1, bool sync = true);
    ~LooseBlob();
    LooseBlob(const LooseBlob &) = delete;
    LooseBlob &operator=(const LooseBlob &) = delete;

    // The next bytes of the blob, in order.
    void add(const char *data, qsizetype size);
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }

    // Puts the object in place (a blob already there is kept); false with the
    // reason when any step failed or the bytes added were not `size` long.
    bool finish(git_oid *id, QString *error);

    // The id the blob of bytes has, without writing anything.
    static git_oid hashOf(const QByteArray &bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
