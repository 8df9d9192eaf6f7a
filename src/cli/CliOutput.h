#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "app/ByteSink.h"

// Standard output and standard error of vestaro-cli. Records for scripts go
// to standard output; messages go to standard error as "vestaro-cli: text".
namespace CliOutput {

enum ExitCode { Success = 0, Failure = 1, Usage = 2 };

// Bytes as they are (a file's own lines, the exchange's answer).
void write(QByteArrayView bytes);
// Standard output through a buffer of a fixed size, for records by the
// hundred thousand.
class StandardOutput : public ByteSink
{
public:
    StandardOutput();
    ~StandardOutput() override { finish(); }

protected:
    void drain(const char *data, qsizetype size) override;
};
// Hands a number in decimal to out.
void appendNumber(qint64 value, ByteSink &out);
// Text for a person, as UTF-8.
void print(const QString &text);
// A message; a CR LF inside it (some of the window's box texts have one) is
// written as a plain line break.
void message(const QString &text);
int fail(const QString &text);
// A usage error, with the hint where to read more; returns Usage.
int usage(const QString &text, const QString &command = {});

} // namespace CliOutput
