#include "cli/CliOutput.h"

#include "app/ByteBuffer.h"

#include <cstdio>

namespace CliOutput {

void write(QByteArrayView bytes)
{
    std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout);
}

void appendNumber(qint64 value, ByteBuffer *out)
{
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    const bool negative = value < 0;
    quint64 rest = negative ? quint64(0) - quint64(value) : quint64(value);
    do {
        *--p = char('0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (negative)
        *--p = '-';
    out->append(p, end - p);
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
