// How TextFile replaces a file's content without changing the file itself.
#include "app/TextFile.h"

#include "app/ByteBuffer.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace TextFile {

namespace {

// The outcome of one attempt: done, failed for good (errorNumber), or the
// rename cannot keep the file's identity and the caller should write in place.
enum class Attempt { Done, Failed, InPlace, Refused };

class Fd
{
public:
    explicit Fd(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    // Closes now; false (errno set) when the system reports a late write error.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeFully(int fd, const char *p, qsizetype left, off_t offset)
{
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, p, size_t(left), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
        offset += n;
    }
    return true;
}

bool writeFully(int fd, const QByteArray &data, off_t offset = 0)
{
    return writeFully(fd, data.constData(), data.size(), offset);
}

// The content's way into a file: gathered in a buffer of a fixed size, written
// from the start of the file on. The first failure is kept (errno) and the
// rest is passed over.
class FileSink : public ByteSink
{
public:
    explicit FileSink(int fd)
        : m_fd(fd)
    {
        // One buffer for every write of a thread: its pages are touched once.
        thread_local ByteBuffer buffer(kBufferSize);
        setBuffer(buffer.data(), buffer.data() + kBufferSize);
    }
    // 0, or the errno of the first failure.
    int error() const { return m_error; }

protected:
    void drain(const char *data, qsizetype size) override
    {
        if (m_error)
            return;
        if (!writeFully(m_fd, data, size, off_t(m_passed)))
            m_error = errno ? errno : EIO;
    }

private:
    static constexpr qsizetype kBufferSize = 256 * 1024;
    int m_fd;
    int m_error = 0;
};

// Produces the content into the file; false with errno set on failure.
bool produceInto(int fd, const Producer &produce, qint64 *size = nullptr)
{
    FileSink sink(fd);
    produce(sink);
    sink.finish();
    if (size)
        *size = sink.total();
    if (sink.error()) {
        errno = sink.error();
        return false;
    }
    return true;
}

// The size of the content and the verdict on it, before anything is written.
bool measure(const Producer &produce, const Verdict &verdict, qint64 *size, QString *reason)
{
    CountingSink counter;
    produce(counter);
    counter.finish();
    *size = counter.total();
    return !verdict || verdict(reason);
}

bool readFully(int fd, QByteArray *out)
{
    out->clear();
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out->append(buffer, qsizetype(n));
        offset += n;
    }
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

// The file a path finally names: symlinks are followed (also a dangling one,
// whose target is then created), so the link itself is never replaced.
bool resolveLinks(QByteArray path, QByteArray *target)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = path;
            return true;
        }
        QByteArray link(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            return false;
        link.truncate(n);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    errno = ELOOP;
    return false;
}

// A new file next to target, created with the usual permissions (0666 less the umask).
int createSibling(const QByteArray &target, QByteArray *name)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    for (int tries = 0; tries < 100; ++tries) {
        *name = folder + '.' + base + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void syncFolder(const QByteArray &target)
{
    const int fd = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes data to a new file and renames it over target. old is the target's
// stat, or null when there is no file yet.
Attempt replaceByRename(const QByteArray &target, const struct stat *old, const Producer &produce,
                        const Verdict &verdict, const Written &written, int *errorNumber, QString *refusal,
                        bool *verdictGiven)
{
    QByteArray temp;
    Fd fd(createSibling(target, &temp));
    if (fd.get() < 0) {
        *errorNumber = errno;
        const bool folderLocked = errno == EACCES || errno == EPERM;
        return old && folderLocked ? Attempt::InPlace : Attempt::Failed;
    }
    auto discard = [&temp, &fd](Attempt attempt) {
        if (fd.get() >= 0)
            fd.close();
        ::unlink(temp.constData());
        return attempt;
    };

    if (old) {
        struct stat fresh {};
        if (::fstat(fd.get(), &fresh) != 0) {
            *errorNumber = errno;
            return discard(Attempt::Failed);
        }
        if ((fresh.st_uid != old->st_uid || fresh.st_gid != old->st_gid)
            && ::fchown(fd.get(), old->st_uid, old->st_gid) != 0)
            return discard(Attempt::InPlace);
        // After the owner: a change of owner clears the set-id bits.
        if (::fchmod(fd.get(), old->st_mode & 07777) != 0) {
            *errorNumber = errno;
            return discard(Attempt::Failed);
        }
    }
    qint64 size = 0;
    if (!produceInto(fd.get(), produce, &size) || ::fsync(fd.get()) != 0 || !fd.close()) {
        *errorNumber = errno;
        // Two copies may not fit where one does: the in-place write checks the room itself.
        const bool full = errno == ENOSPC || errno == EDQUOT;
        return discard(old && full ? Attempt::InPlace : Attempt::Failed);
    }
    if (verdict) {
        *verdictGiven = true;
        if (!verdict(refusal))
            return discard(Attempt::Refused);
    }
    if (written) {
        const int reader = ::open(temp.constData(), O_RDONLY | O_CLOEXEC);
        written(reader, size);
        if (reader >= 0)
            ::close(reader);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        *errorNumber = errno;
        // A sticky folder lets us create our file but not replace another user's.
        return discard(old && (errno == EACCES || errno == EPERM) ? Attempt::InPlace : Attempt::Failed);
    }
    syncFolder(target);
    return Attempt::Done;
}

// Room for a file of newSize bytes in place of one that holds allocatedBytes.
bool hasRoom(int fd, qint64 newSize, qint64 allocatedBytes)
{
    struct statvfs fs {};
    if (::fstatvfs(fd, &fs) != 0)
        return true; // no figure to go by; the write itself will tell
    const qint64 block = fs.f_frsize ? qint64(fs.f_frsize) : qint64(fs.f_bsize);
    const qint64 freeBlocks = ::geteuid() == 0 ? qint64(fs.f_bfree) : qint64(fs.f_bavail);
    const qint64 needed = (newSize + block - 1) / block * block - allocatedBytes;
    return needed <= freeBlocks * block;
}

// Rewrites target where it is, keeping its inode and so its owner, mode and
// other hard links. On a failed write the old bytes are put back.
bool rewriteInPlace(const QByteArray &target, const Producer &produce, const Verdict &verdict,
                    const Written &written, QString *error)
{
    Fd fd(::open(target.constData(), O_RDWR | O_CLOEXEC));
    QByteArray old;
    struct stat st {};
    if (fd.get() < 0 || !readFully(fd.get(), &old) || ::fstat(fd.get(), &st) != 0) {
        *error = reasonFor(errno, true);
        return false;
    }
    qint64 size = 0;
    if (!measure(produce, verdict, &size, error))
        return false;
    if (!hasRoom(fd.get(), size, qint64(st.st_blocks) * 512)) {
        *error = reasonFor(ENOSPC, true);
        return false;
    }
    if (produceInto(fd.get(), produce) && ::ftruncate(fd.get(), off_t(size)) == 0 && ::fsync(fd.get()) == 0) {
        if (written)
            written(fd.get(), size);
        if (fd.close())
            return true;
        *error = reasonFor(errno, true);
        return false;
    }

    const int writeError = errno;
    const bool restored = writeFully(fd.get(), old) && ::ftruncate(fd.get(), off_t(old.size())) == 0
                          && ::fsync(fd.get()) == 0;
    *error = reasonFor(writeError, true)
             + (restored ? QStringLiteral(" (прежнее содержимое файла восстановлено)")
                         : QStringLiteral(" (прежнее содержимое файла восстановить не удалось)"));
    return false;
}

} // namespace

bool writeAll(const QString &path, const QByteArray &data, QString *error)
{
    return writeAll(path, [&data](ByteSink &sink) { sink.put(data.constData(), data.size()); }, error);
}

bool writeAll(const QString &path, const Producer &produce, QString *error, const Verdict &verdict,
              const Written &written)
{
    QString ignored;
    if (!error)
        error = &ignored;
    auto fail = [error](int errorNumber) {
        *error = reasonFor(errorNumber, true);
        return false;
    };
    if (path.isEmpty())
        return fail(ENOENT);

    QByteArray target;
    if (!resolveLinks(QFile::encodeName(path), &target))
        return fail(errno);

    int errorNumber = 0;
    struct stat st {};
    if (::stat(target.constData(), &st) != 0) {
        if (errno != ENOENT)
            return fail(errno);
        bool given = false;
        switch (replaceByRename(target, nullptr, produce, verdict, written, &errorNumber, error, &given)) {
        case Attempt::Done:
            return true;
        case Attempt::Refused:
            return false;
        default:
            return fail(errorNumber);
        }
    }
    if (S_ISDIR(st.st_mode))
        return fail(EISDIR);
    // A file we may not write is not replaced, even where the folder would allow it.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return fail(errno);
    if (!S_ISREG(st.st_mode)) {
        *error = QStringLiteral("это не обычный файл");
        return false;
    }
    if (st.st_nlink > 1)
        return rewriteInPlace(target, produce, verdict, written, error);

    bool given = false;
    switch (replaceByRename(target, &st, produce, verdict, written, &errorNumber, error, &given)) {
    case Attempt::Done:
        return true;
    case Attempt::Refused:
        return false;
    case Attempt::InPlace:
        // A verdict given on the content stands.
        return rewriteInPlace(target, produce, given ? Verdict() : verdict, written, error);
    case Attempt::Failed:
        break;
    }
    return fail(errorNumber);
}

} // namespace TextFile
