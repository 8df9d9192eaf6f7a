/*
 * Streams one blob into a loose object file. State carries a SHA-1 context and a zlib stream side
 * by side, and every byte, header first, goes through feed into both, so the digest and the
 * compressed file grow together. The constructor opens the temporary file and feeds the header,
 * add feeds the content and checks it against the declared size, and finish flushes zlib, syncs,
 * makes the file read-only and hands it to ObjectFile::place under its digest. The first failure
 * is kept in State and stops the later writing steps, so a caller learns of it from finish.
 */
#include "history/LooseBlob.h"

#include "history/ObjectFile.h"

#include <QFile>

#include <openssl/evp.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Size of the buffer each deflate round fills before it is written out; a larger buffer means
// fewer write calls.
constexpr qsizetype kOutputSize = 256 * 1024;

} // namespace

struct LooseBlob::State {
    QByteArray folder;
    QByteArray tempPath;
    int fd = -1;
    qint64 size = 0;
    // Content bytes taken by add so far, not counting the header; add and finish compare it with
    // size.
    qint64 added = 0;
    bool sync = true;
    bool failed = false;
    QString error;
    EVP_MD_CTX *sha = nullptr;
    z_stream zs{};
    bool zsOpen = false;
    QByteArray out;

    // Only the first reason is kept, so the error reported names the step that broke first and not
    // a later one it caused.
    void fail(const QString &reason)
    {
        if (!failed)
            error = reason;
        failed = true;
    }

    // Compresses data (flush: Z_NO_FLUSH or Z_FINISH) and writes what comes out.
    void deflateAndWrite(const char *data, qsizetype length, int flush)
    {
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        zs.avail_in = uInt(length);
        int rc = Z_OK;
        // Each round lets deflate fill the whole buffer and writes what it produced. A completely
        // filled buffer may mean more output is pending, and with Z_FINISH the rounds go on until
        // Z_STREAM_END, so nothing is left inside zlib.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(out.data());
            zs.avail_out = uInt(out.size());
            rc = ::deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR) {
                fail(QStringLiteral("ошибка сжатия"));
                return;
            }
            writeOut(out.size() - qsizetype(zs.avail_out));
        } while (!failed && (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
    }

    void writeOut(qsizetype length)
    {
        const char *p = out.constData();
        while (length > 0 && !failed) {
            // write may take fewer bytes than asked, and the loop advances by what it took; EINTR
            // retries, and any other error ends the loop through fail.
            const ssize_t n = ::write(fd, p, size_t(length));
            if (n < 0) {
                if (errno != EINTR)
                    fail(ObjectFile::systemReason("запись объекта"));
                continue;
            }
            p += n;
            length -= n;
        }
    }

    void feed(const char *data, qsizetype length)
    {
        EVP_DigestUpdate(sha, data, size_t(length));
        // zlib takes at most 4 GiB a call.
        constexpr qsizetype kStep = qsizetype(1) << 30;
        // Example: 3 GiB of data reaches deflate as three calls of 1 GiB each, each length fitting
        // zlib's uInt.
        for (qsizetype done = 0; done < length && !failed; done += kStep)
            deflateAndWrite(data + done, qMin(kStep, length - done), Z_NO_FLUSH);
    }
};

LooseBlob::LooseBlob(const QString &objectsFolder, qint64 size, int compressionLevel, bool sync)
    : m_state(std::make_unique<State>())
{
    State &s = *m_state;
    s.folder = QFile::encodeName(objectsFolder);
    s.size = size;
    s.sync = sync;
    // Sized once here and reused by every deflate round.
    s.out.resize(kOutputSize);
    s.sha = EVP_MD_CTX_new();
    if (!s.sha || EVP_DigestInit_ex(s.sha, EVP_sha1(), nullptr) != 1) {
        s.fail(QStringLiteral("SHA-1 недоступен"));
        return;
    }
    if (::deflateInit(&s.zs, compressionLevel) != Z_OK) {
        s.fail(QStringLiteral("ошибка сжатия"));
        return;
    }
    s.zsOpen = true;
    s.tempPath = s.folder + "/vestaro_tmp_XXXXXX";
    // mkostemp replaces the XXXXXX in tempPath with a unique name, so tempPath then holds the real
    // path that the destructor removes.
    s.fd = ::mkostemp(s.tempPath.data(), O_CLOEXEC);
    if (s.fd < 0) {
        s.fail(ObjectFile::systemReason("создание объекта"));
        // Cleared so the destructor does not unlink a path that was never created.
        s.tempPath.clear();
        return;
    }
    const QByteArray head = ObjectFile::blobHeader(size);
    // The header goes into the hash and the stream before any content, so the digest is that of
    // the whole object.
    s.feed(head.constData(), head.size());
}

LooseBlob::~LooseBlob()
{
    State &s = *m_state;
    // Runs whether or not finish was called, so an abandoned writer leaves no temporary file; when
    // place linked the object instead of renaming it, the temporary name is removed here too.
    if (s.fd >= 0)
        ::close(s.fd);
    if (!s.tempPath.isEmpty())
        ::unlink(s.tempPath.constData());
    if (s.zsOpen)
        ::deflateEnd(&s.zs);
    EVP_MD_CTX_free(s.sha);
}

void LooseBlob::add(const char *data, qsizetype size)
{
    State &s = *m_state;
    // A zero or negative size adds nothing and is not counted.
    if (s.failed || size <= 0)
        return;
    s.added += size;
    // Checked before feeding, so no byte beyond the length the header states reaches the object.
    if (s.added > s.size) {
        s.fail(QStringLiteral("длина содержимого не совпала с заявленной"));
        return;
    }
    s.feed(data, size);
}

bool LooseBlob::finish(git_oid *id, QString *error)
{
    State &s = *m_state;
    // Too few bytes is caught here; too many was already caught by add.
    if (!s.failed && s.added != s.size)
        s.fail(QStringLiteral("длина содержимого не совпала с заявленной"));
    if (!s.failed)
        s.deflateAndWrite(nullptr, 0, Z_FINISH);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!s.failed && EVP_DigestFinal_ex(s.sha, digest, &digestLength) != 1)
        s.fail(QStringLiteral("SHA-1 недоступен"));
    if (!s.failed && s.sync && ::fdatasync(s.fd) != 0)
        s.fail(ObjectFile::systemReason("запись объекта"));
    // The object is made read-only before it gets its name.
    if (!s.failed && ::fchmod(s.fd, 0444) != 0)
        s.fail(ObjectFile::systemReason("права объекта"));
    // Closing can report a delayed write error, so its result counts even when every earlier step
    // succeeded.
    if (s.fd >= 0 && ::close(s.fd) != 0)
        s.fail(ObjectFile::systemReason("запись объекта"));
    s.fd = -1;
    if (s.failed) {
        if (error)
            *error = s.error;
        return false;
    }
    // The SHA-1 digest becomes the id and the file's name under objects.
    return ObjectFile::place(s.folder, &s.tempPath, digest, id, error);
}

git_oid LooseBlob::hashOf(const QByteArray &bytes)
{
    // Gives the same id finish would give for these bytes, header then content, without
    // compressing or writing a file.
    const QByteArray head = ObjectFile::blobHeader(bytes.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX *sha = EVP_MD_CTX_new();
    EVP_DigestInit_ex(sha, EVP_sha1(), nullptr);
    EVP_DigestUpdate(sha, head.constData(), size_t(head.size()));
    EVP_DigestUpdate(sha, bytes.constData(), size_t(bytes.size()));
    EVP_DigestFinal_ex(sha, digest, &length);
    EVP_MD_CTX_free(sha);
    git_oid id;
    git_oid_fromraw(&id, digest);
    return id;
}
