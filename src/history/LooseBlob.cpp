#include "history/LooseBlob.h"

#include <QFile>

#include <openssl/evp.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qsizetype kOutputSize = 256 * 1024;

QByteArray header(qint64 size)
{
    return QByteArrayLiteral("blob ") + QByteArray::number(size) + '\0';
}

QString systemReason(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Moves a finished temporary object file to its name under the object folder.
// A link fails on an object that is there already; that one is the same blob,
// and stays as it is (the temporary file is removed by its owner).
bool placeObject(const QByteArray &folder, QByteArray *tempPath, const unsigned char *digest, git_oid *id,
                 QString *error)
{
    git_oid_fromraw(id, digest);
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, id);
    const QByteArray dir = folder + '/' + QByteArray(hex, 2);
    if (::mkdir(dir.constData(), 0777) != 0 && errno != EEXIST) {
        if (error)
            *error = systemReason("папка объектов");
        return false;
    }
    const QByteArray target = dir + '/' + QByteArray(hex + 2, GIT_OID_HEXSZ - 2);
    if (::link(tempPath->constData(), target.constData()) != 0 && errno != EEXIST) {
        if (::rename(tempPath->constData(), target.constData()) != 0) {
            if (error)
                *error = systemReason("объект");
            return false;
        }
        tempPath->clear();
    }
    return true;
}

bool writeAll(int fd, const char *p, qsizetype length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, p, size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        length -= n;
    }
    return true;
}

// Raw deflate (no zlib wrapper) of the pieces in turn; the last call ends
// the stream (Z_FINISH) or only the bytes so far, on a byte boundary
// (Z_SYNC_FLUSH), so that another stream can follow.
class RawDeflate
{
public:
    explicit RawDeflate(qsizetype expected)
    {
        m_ok = ::deflateInit2(&m_zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        if (m_ok)
            m_out.reserve(qsizetype(::deflateBound(&m_zs, uLong(expected))) + 64);
    }
    ~RawDeflate()
    {
        if (m_ok)
            ::deflateEnd(&m_zs);
    }
    void add(const char *data, qsizetype length, int flush)
    {
        m_adler = ::adler32_z(m_adler, reinterpret_cast<const Bytef *>(data), size_t(length));
        constexpr qsizetype kStep = qsizetype(1) << 30;
        qsizetype done = 0;
        do {
            const qsizetype step = qMin(kStep, length - done);
            const bool last = done + step >= length;
            m_zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + done));
            m_zs.avail_in = uInt(step);
            int rc = Z_OK;
            do {
                if (m_out.capacity() - m_out.size() < 65536)
                    m_out.reserve(m_out.capacity() * 2 + 65536);
                const qsizetype at = m_out.size();
                const qsizetype room = m_out.capacity() - at;
                m_out.resize(m_out.capacity());
                m_zs.next_out = reinterpret_cast<Bytef *>(m_out.data() + at);
                m_zs.avail_out = uInt(room);
                rc = ::deflate(&m_zs, last ? flush : Z_NO_FLUSH);
                m_out.resize(at + room - qsizetype(m_zs.avail_out));
                if (rc == Z_STREAM_ERROR)
                    m_ok = false;
            } while (m_ok && (m_zs.avail_in > 0 || m_zs.avail_out == 0 || (last && flush == Z_FINISH && rc != Z_STREAM_END)));
            done += step;
        } while (m_ok && done < length);
    }
    bool ok() const { return m_ok; }
    const QByteArray &output() const { return m_out; }
    uLong adler() const { return m_adler; }

private:
    z_stream m_zs{};
    bool m_ok = false;
    QByteArray m_out;
    uLong m_adler = ::adler32(0, nullptr, 0);
};

} // namespace

struct LooseBlob::State {
    QByteArray folder;
    QByteArray tempPath;
    int fd = -1;
    qint64 size = 0;
    qint64 added = 0;
    bool sync = true;
    bool failed = false;
    QString error;
    EVP_MD_CTX *sha = nullptr;
    z_stream zs{};
    bool zsOpen = false;
    QByteArray out;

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
            const ssize_t n = ::write(fd, p, size_t(length));
            if (n < 0) {
                if (errno != EINTR)
                    fail(systemReason("запись объекта"));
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
    s.fd = ::mkostemp(s.tempPath.data(), O_CLOEXEC);
    if (s.fd < 0) {
        s.fail(systemReason("создание объекта"));
        s.tempPath.clear();
        return;
    }
    const QByteArray head = header(size);
    s.feed(head.constData(), head.size());
}

LooseBlob::~LooseBlob()
{
    State &s = *m_state;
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
    if (s.failed || size <= 0)
        return;
    s.added += size;
    if (s.added > s.size) {
        s.fail(QStringLiteral("длина содержимого не совпала с заявленной"));
        return;
    }
    s.feed(data, size);
}

bool LooseBlob::finish(git_oid *id, QString *error)
{
    State &s = *m_state;
    if (!s.failed && s.added != s.size)
        s.fail(QStringLiteral("длина содержимого не совпала с заявленной"));
    if (!s.failed)
        s.deflateAndWrite(nullptr, 0, Z_FINISH);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!s.failed && EVP_DigestFinal_ex(s.sha, digest, &digestLength) != 1)
        s.fail(QStringLiteral("SHA-1 недоступен"));
    if (!s.failed && s.sync && ::fdatasync(s.fd) != 0)
        s.fail(systemReason("запись объекта"));
    if (!s.failed && ::fchmod(s.fd, 0444) != 0)
        s.fail(systemReason("права объекта"));
    if (s.fd >= 0 && ::close(s.fd) != 0)
        s.fail(systemReason("запись объекта"));
    s.fd = -1;
    if (s.failed) {
        if (error)
            *error = s.error;
        return false;
    }
    return placeObject(s.folder, &s.tempPath, digest, id, error);
}

bool LooseBlob::storeWhole(const QString &objectsFolder, const QByteArray &bytes, git_oid *id, QString *error,
                           bool sync)
{
    // Below this one thread does it all: more would cost more than it saves.
    constexpr qsizetype kSplitSize = 2 * 1024 * 1024;
    const QByteArray head = header(bytes.size());
    const qsizetype size = bytes.size();
    const qsizetype split = size >= kSplitSize ? size / 2 : size;

    unsigned char digest[EVP_MAX_MD_SIZE];
    bool hashed = false;
    auto hash = [&] {
        EVP_MD_CTX *sha = EVP_MD_CTX_new();
        unsigned int length = 0;
        hashed = sha && EVP_DigestInit_ex(sha, EVP_sha1(), nullptr) == 1
            && EVP_DigestUpdate(sha, head.constData(), size_t(head.size())) == 1
            && EVP_DigestUpdate(sha, bytes.constData(), size_t(size)) == 1
            && EVP_DigestFinal_ex(sha, digest, &length) == 1;
        EVP_MD_CTX_free(sha);
    };
    RawDeflate second(size - split);
    auto compressSecond = [&] { second.add(bytes.constData() + split, size - split, Z_FINISH); };
    std::thread hasher;
    std::thread compressor;
    if (split < size) {
        hasher = std::thread(hash);
        compressor = std::thread(compressSecond);
    }
    RawDeflate first(split + head.size());
    first.add(head.constData(), head.size(), Z_NO_FLUSH);
    first.add(bytes.constData(), split, split < size ? Z_SYNC_FLUSH : Z_FINISH);
    if (split < size) {
        hasher.join();
        compressor.join();
    } else {
        hash();
    }
    if (!hashed || !first.ok() || !second.ok()) {
        if (error)
            *error = QStringLiteral("ошибка сжатия");
        return false;
    }
    const uLong adler =
        split < size ? ::adler32_combine(first.adler(), second.adler(), z_off_t(size - split)) : first.adler();
    const unsigned char trailer[4] = {uchar(adler >> 24), uchar(adler >> 16), uchar(adler >> 8), uchar(adler)};
    // Deflate with a 32 KiB window at the fastest level: 0x78 0x01.
    const char zlibHead[2] = {0x78, 0x01};

    const QByteArray folder = QFile::encodeName(objectsFolder);
    QByteArray tempPath = folder + "/vestaro_tmp_XXXXXX";
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = systemReason("создание объекта");
        return false;
    }
    bool written = writeAll(fd, zlibHead, 2) && writeAll(fd, first.output().constData(), first.output().size())
        && (split == size || writeAll(fd, second.output().constData(), second.output().size()))
        && writeAll(fd, reinterpret_cast<const char *>(trailer), 4) && (!sync || ::fdatasync(fd) == 0)
        && ::fchmod(fd, 0444) == 0;
    if (!written && error)
        *error = systemReason("запись объекта");
    written = (::close(fd) == 0) && written;
    const bool placed = written && placeObject(folder, &tempPath, digest, id, error);
    if (!tempPath.isEmpty())
        ::unlink(tempPath.constData());
    return placed;
}

git_oid LooseBlob::hashOf(const QByteArray &bytes)
{
    const QByteArray head = header(bytes.size());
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
