#include "cli/CliOutput.h"

#include <cstdio>

namespace CliOutput {

void write(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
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
