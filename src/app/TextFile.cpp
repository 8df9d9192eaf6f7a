#include "app/TextFile.h"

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

bool readAll(const QString &path, QByteArray *data, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    if (readHook())
        return readHook()(path, data, error);

    auto fail = [error](int errorNumber) {
        *error = reasonFor(errorNumber);
        return false;
    };
    if (path.isEmpty())
        return fail(ENOENT);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail(e);
    }

    QByteArray content;
    content.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return fail(e);
        }
        content.append(buffer, qsizetype(n));
    }
    ::close(fd);
    *data = std::move(content);
    return true;
}

QList<QByteArray> splitLines(const QByteArray &data)
{
    QList<QByteArray> lines;
    const char *const begin = data.constData();
    const qsizetype size = data.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = begin[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.append(QByteArray(begin + start, i - start));
        if (c == '\r' && i + 1 < size && begin[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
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

QByteArray joinCrLf(const QList<QByteArray> &lines)
{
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
