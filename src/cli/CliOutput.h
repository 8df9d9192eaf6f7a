#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class ByteBuffer;

// Standard output and standard error of vestaro-cli. Records for scripts go
// to standard output; messages go to standard error as "vestaro-cli: text".
namespace CliOutput {

enum ExitCode { Success = 0, Failure = 1, Usage = 2 };

// Bytes as they are (a file's own lines, the exchange's answer).
void write(QByteArrayView bytes);
// Adds a number in decimal to out.
void appendNumber(qint64 value, ByteBuffer *out);
// Text for a person, as UTF-8.
void print(const QString &text);
// A message; a CR LF inside it (some of the window's box texts have one) is
// written as a plain line break.
void message(const QString &text);
int fail(const QString &text);
// A usage error, with the hint where to read more; returns Usage.
int usage(const QString &text, const QString &command = {});

} // namespace CliOutput
