/*
 * Sends vestaro-cli's output through C stdio. Records go to stdout, either directly or through a
 * large buffer kept per thread. Messages go to stderr with the program name in front, and stdout
 * is flushed first so that the two streams keep their order when they are merged.
 */
#include "cli/CliOutput.h"

#include "app/ByteBuffer.h"

#include <cstdio>

namespace CliOutput {

void write(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return; // an empty view may have no data pointer at all
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout);
}

StandardOutput::StandardOutput()
{
    // thread_local: one 256 KiB buffer per thread, kept for the life of the thread and reused by
    // each StandardOutput made on that thread.
    thread_local ByteBuffer buffer(256 * 1024);
    setBuffer(buffer.data(), buffer.data() + buffer.capacity());
}

void StandardOutput::drain(const char *data, qsizetype size)
{
    write(QByteArrayView(data, size));
}

void appendNumber(qint64 value, ByteSink &out)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic keeps the lowest value intact: for -9223372036854775808 the
    // result is 2^63, whose 19 digits plus the sign fit in 24 chars.
    quint64 rest = negative ? quint64(0) - quint64(value) : quint64(value);
    do {
        *--p = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (negative)
        *--p = '-';
    out.put(p, end - p);
}

void print(const QString &text)
{
    write(text.toUtf8());
}

void message(const QString &text)
{
    QByteArray bytes = "vestaro-cli: " + text.toUtf8() + '\n';
    bytes.replace("\r\n", "\n");
    std::fflush(stdout);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int fail(const QString &text)
{
    message(text);
    return Failure;
}

int usage(const QString &text, const QString &command)
{
    message(text);
    const QString help = command.isEmpty() ? QStringLiteral("vestaro-cli --help")
                                           : QStringLiteral("vestaro-cli ") + command + QStringLiteral(" --help");
    const QByteArray hint = (QStringLiteral("Подробнее: ") + help + QLatin1Char('\n')).toUtf8();
    std::fwrite(hint.constData(), 1, size_t(hint.size()), stderr);
    return Usage;
}

} // namespace CliOutput
