/*
 * Reads data files as raw bytes through POSIX open and read, in three shapes: whole into a
 * QByteArray, whole into a growing ByteBuffer with a callback after each read, or piece by piece
 * to a callback. It also turns system error numbers into the short reasons that cannotRead,
 * cannotWrite and withReason wrap. Every reader first asks the test hook and, when one is set,
 * takes its bytes instead of touching the disk. Each read from disk goes through openForReading,
 * which refuses folders, and readSome, which retries after signals, and it closes the descriptor
 * on every exit. The line helpers split bytes at any line end, strip a UTF-8 mark or refuse wide
 * encodings, and join lines with CR LF for writeAll.
 */
#include "app/TextFile.h"

#include "app/ByteBuffer.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

namespace {
ReadHook &readHook()
{
    // A function-local static, so the hook exists from its first use whatever the order of static
    // initialisation; an empty std::function means no hook.
    static ReadHook hook;
    return hook;
}
} // namespace

void setReadHook(ReadHook hook)
{
    readHook() = std::move(hook);
}

bool hasReadHook()
{
    return bool(readHook());
}

QString reasonFor(int errorNumber, bool writing)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return QStringLiteral("нет доступа");
    case ENOENT:
        return writing ? QStringLiteral("папка не найдена") : QStringLiteral("файл не найден");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("нет места на диске");
    case EROFS:
        return QStringLiteral("файловая система только для чтения");
    case EISDIR:
        return QStringLiteral("это папка");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

QString cannotRead(const QString &fileName, const QString &reason)
{
    return withReason(QStringLiteral("Не удается прочитать файл ") + fileName, reason);
}

QString cannotWrite(const QString &fileName, const QString &reason)
{
    return withReason(QStringLiteral("Не удается записать файл ") + fileName, reason);
}

QString withReason(const QString &text, const QString &reason)
{
    return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

bool isExistingFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

namespace {

// Opens a data file for reading; a folder is refused. -1 with *error set.
int openForReading(const QString &path, qsizetype *size, QString *error)
{
    // An empty path is reported as a missing file instead of being passed to open.
    if (path.isEmpty()) {
        *error = reasonFor(ENOENT);
        return -1;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = reasonFor(errno);
        return -1;
    }
    struct stat st {};
    // fstat also gives the size used to presize the buffers. Opening a folder read-only does not
    // fail on POSIX, so a folder is caught here and its descriptor closed.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        *error = reasonFor(S_ISDIR(st.st_mode) ? EISDIR : errno);
        ::close(fd);
        return -1;
    }
    *size = qsizetype(st.st_size);
    return fd;
}

// read(2) without giving up on a signal; -1 with *error set.
ssize_t readSome(int fd, char *to, size_t room, QString *error)
{
    for (;;) {
        const ssize_t n = ::read(fd, to, room);
        // Only EINTR is retried; 0 means end of file and is returned unchanged.
        if (n >= 0 || errno != EINTR) {
            if (n < 0)
                *error = reasonFor(errno);
            return n;
        }
    }
}

} // namespace

bool readAll(const QString &path, QByteArray *data, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    // With a hook set, the file system is not touched at all.
    if (readHook())
        return readHook()(path, data, error);

    qsizetype size = 0;
    const int fd = openForReading(path, &size, error);
    if (fd < 0)
        return false;
    // Read straight into a buffer of the file's size; a file that grows
    // meanwhile is read to its end all the same.
    QByteArray content(size, Qt::Uninitialized);
    qsizetype used = 0;
    char spare[65536];
    // Example: a 10-byte file is read straight into content (used becomes 10). The next read goes
    // to spare and returns 0, which ends the loop. Had the file grown by 5 bytes, those 5 would
    // arrive through spare and be appended.
    for (;;) {
        const bool inPlace = used < content.size();
        char *to = inPlace ? content.data() + used : spare;
        const size_t room = inPlace ? size_t(content.size() - used) : sizeof spare;
        const ssize_t n = readSome(fd, to, room, error);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        if (!inPlace)
            content.append(spare, qsizetype(n));
        used += n;
    }
    ::close(fd);
    // Shortens content when the file shrank after fstat: 60 bytes read of an expected 100 leaves
    // 60.
    content.truncate(used);
    *data = std::move(content);
    return true;
}

bool canRead(const QString &path, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    // The hook is asked for the whole content only to learn whether reading would succeed.
    if (readHook()) {
        QByteArray data;
        return readHook()(path, &data, error);
    }
    qsizetype size = 0;
    const int fd = openForReading(path, &size, error);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool readAll(const QString &path, ByteBuffer *data, QString *error, const Progress &read)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (readHook()) {
        QByteArray bytes;
        if (!readHook()(path, &bytes, error))
            return false;
        data->clear();
        // The hook's bytes are copied into the buffer, and read is called once with all of them.
        data->append(bytes);
        if (read)
            read(data->constData(), data->size());
        return true;
    }
    qsizetype size = 0;
    const int fd = openForReading(path, &size, error);
    if (fd < 0)
        return false;
    // Room for the file's size and a little more (a file that grows meanwhile
    // is read to its end all the same), with bytes to spare after the end for
    // work that reads a little past it. In pieces that stay in the cache when
    // someone works on each as it comes.
    constexpr qsizetype kSpare = 64;
    constexpr size_t kPiece = 256 * 1024;
    // The extra byte leaves room for the final read that returns 0, so an unchanged file never
    // makes the buffer grow. For 1000 bytes the capacity is 1065, and after 1000 bytes the room is
    // still 1.
    ByteBuffer content(size + 1 + kSpare);
    for (;;) {
        // When the bytes reach the capacity less the spare, the capacity grows by half plus 64
        // KiB: 1065 becomes 1065 + 532 + 65536 = 67133.
        if (content.size() == content.capacity() - kSpare)
            content.reserve(content.capacity() + content.capacity() / 2 + 65536);
        const size_t room = size_t(content.capacity() - kSpare - content.size());
        // With a callback, each read takes at most 256 KiB so the callback sees cache-sized steps;
        // without one, a single read may fill all the remaining room.
        const ssize_t n = readSome(fd, content.data() + content.size(), read ? qMin(room, kPiece) : room, error);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        content.resize(content.size() + n);
        // The callback gets the start of the buffer and the total so far, not only the new bytes.
        if (read)
            read(content.constData(), content.size());
    }
    ::close(fd);
    *data = std::move(content);
    return true;
}

bool readInPieces(const QString &path, const Piece &piece, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (readHook()) {
        QByteArray data;
        if (!readHook()(path, &data, error))
            return false;
        // With a hook, the whole content arrives as a single piece.
        piece(data.constData(), data.size());
        return true;
    }
    qsizetype size = 0;
    const int fd = openForReading(path, &size, error);
    if (fd < 0)
        return false;
    // One 256 KiB buffer is reused for every read; the size from openForReading plays no part
    // here.
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = readSome(fd, buffer.data(), size_t(buffer.size()), error);
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        // Each piece is as long as its read returned, which may be less than the buffer.
        piece(buffer.constData(), qsizetype(n));
    }
    ::close(fd);
    return true;
}

QList<QByteArray> splitLines(const QByteArray &data)
{
    QList<QByteArray> lines;
    const char *const begin = data.constData();
    const qsizetype size = data.size();
    qsizetype start = 0;
    // Trace: "a\r\nb\rc" gives "a", "b", "c"; "\n\n" gives two empty lines and no third.
    for (qsizetype i = 0; i < size; ++i) {
        const char c = begin[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.append(QByteArray(begin + start, i - start));
        // CR LF counts as one line end; the LF is skipped so it does not close an extra empty
        // line.
        if (c == '\r' && i + 1 < size && begin[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Keeps a last line that has no line end.
    if (start < size)
        lines.append(QByteArray(begin + start, size - start));
    return lines;
}

bool readLines(const QString &path, QList<QByteArray> *lines, QString *error)
{
    QByteArray data;
    if (!readAll(path, &data, error))
        return false;
    *lines = splitLines(data);
    return true;
}

bool textStart(QByteArrayView data, qsizetype *start, QString *error)
{
    // The four-byte marks first: UTF-32 LE begins like UTF-16 LE.
    static const struct {
        const char *mark;
        qsizetype size;
        const char *name;
    } wide[] = {
        {"\xff\xfe\x00\x00", 4, "UTF-32 LE"},
        {"\x00\x00\xfe\xff", 4, "UTF-32 BE"},
        {"\xff\xfe", 2, "UTF-16 LE"},
        {"\xfe\xff", 2, "UTF-16 BE"},
    };
    for (const auto &w : wide) {
        if (data.startsWith(QByteArrayView(w.mark, w.size))) {
            if (error)
                *error = QStringLiteral("файл в кодировке %1; сохраните его в кодировке UTF-8 или Windows-1251")
                             .arg(QLatin1String(w.name));
            return false;
        }
    }
    *start = data.startsWith("\xef\xbb\xbf") ? 3 : 0;
    return true;
}

bool dropByteOrderMark(QByteArray *data, QString *error)
{
    qsizetype start = 0;
    if (!textStart(*data, &start, error))
        return false;
    data->remove(0, start);
    return true;
}

bool readTextLines(const QString &path, QList<QByteArray> *lines, QString *error)
{
    QByteArray data;
    // The mark is removed before splitting, so it never ends up at the front of the first line.
    if (!readAll(path, &data, error) || !dropByteOrderMark(&data, error))
        return false;
    *lines = splitLines(data);
    return true;
}

QByteArray joinCrLf(const QList<QByteArray> &lines)
{
    // Presizing example: ["a", "bc"] needs 1+2 + 2+2 = 7 bytes; an empty list gives empty data.
    qsizetype total = 0;
    for (const QByteArray &line : lines)
        total += line.size() + 2;
    QByteArray out;
    out.reserve(total);
    for (const QByteArray &line : lines) {
        out.append(line);
        out.append("\r\n", 2);
    }
    return out;
}

bool writeLines(const QString &path, const QList<QByteArray> &lines, QString *error)
{
    return writeAll(path, joinCrLf(lines), error);
}

} // namespace TextFile
