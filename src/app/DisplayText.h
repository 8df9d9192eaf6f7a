#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class ByteSink;

// Files are kept as bytes; these turn bytes into text only where a person reads
// them, and what a person types back into bytes.
//
// One encoding per file: it is decided once from the file's whole content
// (detect), UTF-8 when all of it is valid UTF-8, otherwise Windows-1251, which
// maps every byte to a character and so never loses one. Everything shown from
// the file is decoded with that encoding, and everything the user types into
// the file is encoded with it (encode). A character the encoding cannot hold
// is refused and named (refusal), never written as '?'. Text taken from a file
// (a context name picked from a list) is written as the bytes the file holds,
// not decoded and encoded again, and searches for such text run on bytes.
namespace DisplayText {

enum class Encoding { Utf8, Cp1251 };

bool isValidUtf8(QByteArrayView bytes);
// The same for bytes given in pieces, cut anywhere.
class Utf8Check
{
public:
    void feed(QByteArrayView piece);
    // Whether everything fed is valid UTF-8; the end of the bytes.
    bool finish();
    bool stillValid() const { return m_valid; }

private:
    QByteArray m_run; // bytes of a run of non-ASCII bytes cut by the end of a piece
    bool m_valid = true;
};
// The encoding of a file, from all of its bytes or all of its lines (the same
// answer: line ends never fall inside a UTF-8 character).
Encoding detect(QByteArrayView wholeFile);
Encoding detect(const QList<QByteArray> &lines);

QString decode(QByteArrayView bytes, Encoding encoding);
// The bytes decoded, added to out as UTF-8 (what decode() gives, as UTF-8).
void appendAsUtf8(QByteArrayView bytes, Encoding encoding, ByteSink &out);
// Lines of one file joined by '\n' for a text field.
QString decodeLines(const QList<QByteArray> &lines, Encoding encoding);

// Text typed by the user, as bytes of the file's encoding. False when a
// character cannot be written in it: *refused is then the first such
// character (a surrogate pair counts as one) and *out is left alone.
bool encode(const QString &text, Encoding encoding, QByteArray *out, QString *refused = nullptr);

// "UTF-8" or "Windows-1251".
QString encodingName(Encoding encoding);
// The box text for a refused character: "Символ «X» (U+XXXX) нельзя записать
// в файл NAME: файл в кодировке Windows-1251."
QString refusal(const QString &character, Encoding encoding, const QString &fileName);

} // namespace DisplayText
