#pragma once

#include <QByteArray>
#include <QString>

// Files are kept as bytes; these turn bytes into text only where a person reads
// them. Exchange files are UTF-8 or, when written on older Windows desktops,
// Windows-1251: bytes that are valid UTF-8 are taken as UTF-8, anything else as
// Windows-1251, which maps every byte to a character and so never loses one.
namespace DisplayText {

enum class Encoding { Utf8, Cp1251 };

bool isValidUtf8(const QByteArray &bytes);
Encoding detect(const QByteArray &bytes);

QString decode(const QByteArray &bytes, Encoding encoding);
QString decode(const QByteArray &bytes); // detects the encoding

// Back to bytes in the given encoding. A character that Windows-1251 cannot hold
// becomes '?' and sets *lossless to false.
QByteArray encode(const QString &text, Encoding encoding, bool *lossless = nullptr);

} // namespace DisplayText
