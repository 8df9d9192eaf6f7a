/*
 * Writes a blob as a zlib stream of stored, uncompressed deflate blocks, which costs little CPU,
 * and can later turn such an object into a compressed one. For content in memory two threads start
 * at construction: one hashes header and content while the other writes the blocks to a temporary
 * file. For content from a file descriptor a single writer thread reads, hashes and writes in one
 * pass. hash waits for whichever thread computes the digest, finish waits for both and puts the
 * object under its name, and the destructor joins any thread left and removes a leftover temporary
 * file; compress reads a stored object block by block, deflates it again and replaces the file
 * under the same name.
 */
#include "history/StoredBlob.h"

#include "history/Adler32.h"
#include "history/ObjectFile.h"
#include "history/UncachedWrite.h"

#include <QFile>

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The longest stored block deflate allows.
constexpr qsizetype kBlock = 65535;
// zlib's header for a 32 KB window and no dictionary (0x7801 is a multiple of 31).
constexpr char kZlibHead[2] = {0x78, 0x01};

// A stored block's head: whether it is the last, its length and the length's complement.
constexpr qsizetype kBlockHead = 5;
// Example: a last block of 34477 bytes (0x86ad) gives 01 ad 86 52 79, the length low byte first
// and then its complement; a full block that is not last gives 00 ff ff 00 00.
void blockHead(char *to, qsizetype length, bool last)
{
    const char head[kBlockHead] = {char(last ? 1 : 0), char(length), char(length >> 8), char(~length),
                                   char(~length >> 8)};
    std::memcpy(to, head, kBlockHead);
}
// Reserves five bytes in the output, fills them and counts them as written.
void blockHead(UncachedWrite &out, qsizetype length, bool last)
{
    blockHead(out.room(kBlockHead), length, last);
    out.add(kBlockHead);
}

} // namespace

struct StoredBlob::State {
    QByteArray folder;
    QByteArray tempPath;
    QByteArray head;
    // Only a view: the caller's bytes must stay alive and unchanged until finish or the destructor
    // has joined the threads that read them.
    QByteArrayView content;
    int source = -1; // the file the content is read from, when it is not in memory
    qint64 sourceSize = 0;
    bool fromFile = false; // the writer hashes too
    bool sync = true;
    // Filled by whichever thread hashes, and read only after that thread is joined.
    unsigned char digest[EVP_MAX_MD_SIZE] = {};
    bool hashed = false;
    bool written = false;
    QString error;
    std::thread hasher;
    std::thread writer;

    void hash()
    {
        EVP_MD_CTX *sha = EVP_MD_CTX_new();
        unsigned int length = 0;
        // hashed is true only when every EVP step succeeds; empty content skips the update.
        hashed = sha && EVP_DigestInit_ex(sha, EVP_sha1(), nullptr) == 1
            && EVP_DigestUpdate(sha, head.constData(), size_t(head.size())) == 1
            && (content.isEmpty() || EVP_DigestUpdate(sha, content.data(), size_t(content.size())) == 1)
            && EVP_DigestFinal_ex(sha, digest, &length) == 1;
        EVP_MD_CTX_free(sha);
    }

    // The byte at offset i of the object's bytes: the header, then the content.
    const char *at(qsizetype i) const
    {
        // Example: with a 12-byte header, offset 5 is inside the header and offset 20 is content
        // byte 8.
        return i < head.size() ? head.constData() + i : content.data() + (i - head.size());
    }

    void write()
    {
        tempPath = folder + "/vestaro_tmp_XXXXXX";
        const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
        if (fd < 0) {
            error = ObjectFile::systemReason("создание объекта");
            tempPath.clear();
            return;
        }
        // A descriptor source is copied block by block, otherwise the blocks are built from
        // memory; syncing and making the file read-only only run once writing succeeded.
        written = (source >= 0 ? copyBlocks(fd) : writeBlocks(fd)) && (!sync || ::fdatasync(fd) == 0)
            && ::fchmod(fd, 0444) == 0;
        // A failed step that set no reason of its own gets the errno text; copyBlocks may already
        // have set a more exact one.
        if (!written && error.isEmpty())
            error = ObjectFile::systemReason("запись объекта");
        if (::close(fd) != 0 && written) {
            written = false;
            error = ObjectFile::systemReason("запись объекта");
        }
    }

    // The content read from source a step at a time: hashed, summed and
    // written as stored blocks, the header in a block of its own. Each block
    // is read straight to its place in the object.
    bool copyBlocks(int fd)
    {
        EVP_MD_CTX *sha = EVP_MD_CTX_new();
        bool ok = sha && EVP_DigestInit_ex(sha, EVP_sha1(), nullptr) == 1
            && EVP_DigestUpdate(sha, head.constData(), size_t(head.size())) == 1;
        uint32_t adler = Adler32::update(1, reinterpret_cast<const unsigned char *>(head.constData()), size_t(head.size()));
        UncachedWrite out(fd);
        out.put(kZlibHead, 2);
        // The header's block is the last one only when the source is empty, so an empty file still
        // ends the stream.
        blockHead(out, head.size(), sourceSize == 0);
        out.put(head.constData(), head.size());
        for (qint64 done = 0; ok && done < sourceSize;) {
            const qsizetype length = qsizetype(std::min<qint64>(kBlock, sourceSize - done));
            // The block head and its bytes are reserved together, so pread fills the block in
            // place with no copy.
            char *block = out.room(kBlockHead + length);
            // Example: a source of 100000 bytes gives blocks of 65535 and 34465, only the second
            // marked last.
            blockHead(block, length, done + length == sourceSize);
            char *const bytes = block + kBlockHead;
            for (qsizetype got = 0; got < length;) {
                // pread reads at an explicit offset and does not depend on or move the
                // descriptor's file position.
                const ssize_t n = ::pread(source, bytes + got, size_t(length - got), off_t(done + got));
                if (n < 0 && errno == EINTR)
                    continue;
                // Zero bytes before the block is full means the file is shorter than the size it
                // was given.
                if (n <= 0) {
                    error = n == 0 ? QStringLiteral("файл короче своего содержимого")
                                   : ObjectFile::systemReason("чтение содержимого");
                    ok = false;
                    break;
                }
                got += n;
            }
            if (!ok)
                break;
            ok = EVP_DigestUpdate(sha, bytes, size_t(length)) == 1;
            adler = Adler32::update(adler, reinterpret_cast<const unsigned char *>(bytes), size_t(length));
            out.add(kBlockHead + length);
            done += length;
        }
        unsigned int length = 0;
        // Any read or hash error leaves hashed false, so hash and finish both refuse the object.
        hashed = ok && EVP_DigestFinal_ex(sha, digest, &length) == 1;
        EVP_MD_CTX_free(sha);
        // zlib's trailer is the Adler-32 of the uncompressed bytes, most significant byte first.
        const char trailer[4] = {char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)};
        out.put(trailer, 4);
        return out.finish() && hashed;
    }

    bool writeBlocks(int fd)
    {
        // Example: 100000 bytes of content with the 12-byte header "blob 100000\0" make 100012
        // bytes, sent as blocks of 65535 and 34477; the first holds all 12 header bytes and 65523
        // content bytes.
        const qsizetype total = head.size() + content.size();
        uint32_t adler = 1;
        UncachedWrite out(fd);
        out.put(kZlibHead, 2);
        for (qsizetype done = 0; done < total;) {
            const qsizetype length = std::min(kBlock, total - done);
            blockHead(out, length, done + length == total);
            // A block may hold the end of the header and the start of the content.
            for (qsizetype from = done; from < done + length;) {
                // While inside the header a segment ends at the header's end, otherwise at the
                // total, so each put reads contiguous memory from one buffer.
                const qsizetype segmentEnd = from < head.size() ? head.size() : total;
                const qsizetype n = std::min(done + length, segmentEnd) - from;
                const char *p = at(from);
                adler = Adler32::update(adler, reinterpret_cast<const unsigned char *>(p), size_t(n));
                out.put(p, n);
                from += n;
            }
            done += length;
        }
        const char trailer[4] = {char(adler >> 24), char(adler >> 16), char(adler >> 8), char(adler)};
        out.put(trailer, 4);
        return out.finish();
    }
};

StoredBlob::StoredBlob(const QString &objectsFolder, QByteArrayView content, bool sync)
    : m_state(std::make_unique<State>())
{
    State &s = *m_state;
    s.folder = QFile::encodeName(objectsFolder);
    s.head = ObjectFile::blobHeader(content.size());
    s.content = content;
    s.sync = sync;
    // State lives on the heap behind m_state, so its address stays fixed while both threads use
    // it; they start before the constructor returns.
    s.hasher = std::thread([&s] { s.hash(); });
    s.writer = std::thread([&s] { s.write(); });
}

StoredBlob::StoredBlob(const QString &objectsFolder, int fd, qint64 size, bool sync)
    : m_state(std::make_unique<State>())
{
    State &s = *m_state;
    s.folder = QFile::encodeName(objectsFolder);
    s.head = ObjectFile::blobHeader(size);
    // Duplicated so the writer thread owns a descriptor of its own and can close it whatever the
    // caller does with fd.
    s.source = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    s.sourceSize = size;
    s.fromFile = true;
    s.sync = sync;
    // With no source no thread starts, and finish reports this reason since written stays false.
    if (s.source < 0) {
        s.error = ObjectFile::systemReason("чтение содержимого");
        return;
    }
    s.writer = std::thread([&s] {
        // The duplicated source is closed inside the thread as soon as copying ends.
        s.write();
        ::close(s.source);
        s.source = -1;
    });
}

StoredBlob::~StoredBlob()
{
    State &s = *m_state;
    if (s.hasher.joinable())
        s.hasher.join();
    if (s.writer.joinable())
        s.writer.join();
    // Still set when writing failed, when finish was never called, or when place linked the file
    // instead of renaming it.
    if (!s.tempPath.isEmpty())
        ::unlink(s.tempPath.constData());
}

bool StoredBlob::hash(git_oid *id)
{
    State &s = *m_state;
    if (s.hasher.joinable())
        s.hasher.join();
    // From a file, the digest is known only after the writer has read everything, so hash waits
    // for the whole write.
    if (s.fromFile && s.writer.joinable())
        s.writer.join();
    if (s.hashed)
        git_oid_fromraw(id, s.digest);
    return s.hashed;
}

bool StoredBlob::finish(git_oid *id, QString *error)
{
    State &s = *m_state;
    if (s.hasher.joinable())
        s.hasher.join();
    if (s.writer.joinable())
        s.writer.join();
    // With neither a digest nor a recorded reason, the failure reported is the hash step.
    if (!s.written || !s.hashed) {
        if (error)
            *error = s.hashed || !s.error.isEmpty() ? s.error : QStringLiteral("SHA-1 недоступен");
        return false;
    }
    return ObjectFile::place(s.folder, &s.tempPath, s.digest, id, error);
}

bool StoredBlob::isStored(const QString &objectPath)
{
    QFile file(objectPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the two zlib header bytes and the first block head are read.
    const QByteArray start = file.read(3);
    // The first block's type, in bits 1 and 2 of its first byte: 0 is stored.
    return start.size() == 3 && start[0] == kZlibHead[0] && (uchar(start[2]) >> 1 & 3) == 0;
}

namespace {

// An object file read from start to end through a buffer of a fixed size
// (mapping it would count its pages as the program's memory).
class ObjectReader
{
public:
    // The file is opened at once; isOpen reports whether that worked.
    explicit ObjectReader(const QByteArray &path)
        : m_buffer(1 << 20)
    {
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    }
    ~ObjectReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ObjectReader(const ObjectReader &) = delete;
    ObjectReader &operator=(const ObjectReader &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The next bytes, at least one and at most `most`; empty at the end or on an error.
    QByteArrayView next(qsizetype most)
    {
        // The buffer is refilled only once all of it has been handed out; a read error counts as
        // the end of the file.
        if (m_at == m_end) {
            ssize_t n;
            do
                n = ::read(m_fd, m_buffer.data(), m_buffer.size());
            while (n < 0 && errno == EINTR);
            m_at = 0;
            m_end = n > 0 ? qsizetype(n) : 0;
            if (m_end == 0)
                return {};
        }
        // The piece views the buffer, so it is valid only until the next call refills it.
        const qsizetype n = std::min(most, m_end - m_at);
        const QByteArrayView piece(m_buffer.data() + m_at, n);
        m_at += n;
        return piece;
    }
    // Exactly `size` bytes into out; false when the file ends first.
    bool take(unsigned char *out, qsizetype size)
    {
        while (size > 0) {
            const QByteArrayView piece = next(size);
            if (piece.isEmpty())
                return false;
            std::memcpy(out, piece.data(), size_t(piece.size()));
            out += piece.size();
            size -= piece.size();
        }
        return true;
    }
    // Whether the file has nothing after what was taken.
    bool atEnd() { return next(1).isEmpty(); }

private:
    int m_fd = -1;
    std::vector<char> m_buffer;
    qsizetype m_at = 0;
    qsizetype m_end = 0;
};

// Deflates pieces into a file through a fixed buffer.
class DeflateToFile
{
public:
    explicit DeflateToFile(int fd)
        : m_fd(fd)
        , m_out(256 * 1024)
    {
        // A failed init leaves ok false and no stream for the destructor to end.
        m_ok = ::deflateInit(&m_zs, Z_BEST_SPEED) == Z_OK;
        m_open = m_ok;
    }
    ~DeflateToFile()
    {
        if (m_open)
            ::deflateEnd(&m_zs);
    }
    void add(const unsigned char *data, qsizetype size, int flush)
    {
        m_zs.next_in = const_cast<Bytef *>(data);
        m_zs.avail_in = uInt(size);
        int rc = Z_OK;
        do {
            m_zs.next_out = reinterpret_cast<Bytef *>(m_out.data());
            m_zs.avail_out = uInt(m_out.size());
            rc = ::deflate(&m_zs, flush);
            // The first deflate or write error clears ok; compress checks it once all blocks are
            // read.
            if (rc == Z_STREAM_ERROR
                || !ObjectFile::writeAll(m_fd, m_out.data(), qsizetype(m_out.size()) - qsizetype(m_zs.avail_out))) {
                m_ok = false;
                return;
            }
        } while (m_zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
    bool ok() const { return m_ok; }
    // The Adler-32 sum of the bytes taken.
    uLong adler() const { return m_zs.adler; }

private:
    int m_fd;
    std::vector<char> m_out;
    z_stream m_zs{};
    bool m_ok = false;
    bool m_open = false;
};

} // namespace

bool StoredBlob::compress(const QString &objectPath, QString *error, const std::atomic<bool> *stop)
{
    const QByteArray path = QFile::encodeName(objectPath);
    ObjectReader object(path);
    unsigned char head[5];
    // Only the two bytes StoredBlob writes are accepted as the start of a stored object.
    if (!object.isOpen() || !object.take(head, 2) || head[0] != uchar(kZlibHead[0]) || head[1] != uchar(kZlibHead[1])) {
        *error = QStringLiteral("объект не в несжатом виде");
        return false;
    }
    // The temporary file is made in the object's own folder, so the final rename stays within one
    // file system.
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    QByteArray tempPath = folder + "/vestaro_tmp_XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = ObjectFile::systemReason("создание объекта");
        return false;
    }
    bool ok = true;
    {
        DeflateToFile out(fd);
        bool last = false;
        // Each block: its head (final flag, length, the length's complement), then its bytes.
        while (ok && !last) {
            // A stop request, a short file, a block that is not stored, or a length whose
            // complement does not match ends the loop as a failure.
            if ((stop && stop->load(std::memory_order_relaxed)) || !object.take(head, 5) || (head[0] >> 1 & 3) != 0
                || uint16_t(head[1] | head[2] << 8) != uint16_t(~(head[3] | head[4] << 8))) {
                ok = false;
                break;
            }
            last = head[0] & 1;
            // Example: head bytes 01 ad 86 52 79 give a last block of 0x86ad = 34477 bytes.
            for (qsizetype left = head[1] | head[2] << 8; left > 0 && ok;) {
                const QByteArrayView piece = object.next(left);
                // An early end of the file fails the copy; the empty piece then passed to deflate
                // adds no bytes.
                ok = !piece.isEmpty();
                out.add(reinterpret_cast<const unsigned char *>(piece.data()), piece.size(), Z_NO_FLUSH);
                left -= piece.size();
            }
        }
        unsigned char trailer[4];
        if (ok && object.take(trailer, 4)) {
            out.add(nullptr, 0, Z_FINISH);
            // The trailer is read most significant byte first and compared with the running
            // Adler-32 that zlib keeps in the stream for its uncompressed input.
            const uLong stored = uLong(trailer[0]) << 24 | uLong(trailer[1]) << 16 | uLong(trailer[2]) << 8 | uLong(trailer[3]);
            // The sum the stored object closes with must be that of what was read.
            ok = out.ok() && out.adler() == stored && object.atEnd();
        } else {
            ok = false;
        }
    }
    // Every reading or checking failure reports the same reason: the file is not a stored object.
    if (!ok)
        *error = QStringLiteral("объект не в несжатом виде");
    else if (::fdatasync(fd) != 0 || ::fchmod(fd, 0444) != 0) {
        ok = false;
        *error = ObjectFile::systemReason("запись объекта");
    }
    // Checked even after success, since a close error can mean data was not written.
    if (::close(fd) != 0 && ok) {
        ok = false;
        *error = ObjectFile::systemReason("запись объекта");
    }
    // The same object, so a reader finds either file whole.
    if (ok && ::rename(tempPath.constData(), path.constData()) != 0) {
        ok = false;
        *error = ObjectFile::systemReason("объект");
    }
    // On any failure the original object is left as it was and only the temporary copy is removed.
    if (!ok)
        ::unlink(tempPath.constData());
    return ok;
}
