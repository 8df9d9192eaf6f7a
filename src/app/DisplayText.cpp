/*
 * Converts between a file's bytes and displayed text, in UTF-8 or Windows-1251. Utf8Check
 * validates UTF-8 piece by piece. It skips ASCII and validates only runs of non-ASCII bytes,
 * carrying a run cut by a piece's end in m_run until the next piece or finish(). isValidUtf8 and
 * both detect overloads build on it. Windows-1251 decoding, the UTF-8 append and encoding all use
 * the high-byte table; encoding goes through a reverse hash built on first use. encode stops at
 * the first character it cannot write, and refusal turns that character into the message shown.
 */
#include "app/DisplayText.h"

#include "app/ByteSink.h"

#include <QHash>
#include <QStringDecoder>
#include <QUtf8StringView>

#include <cstring>

namespace DisplayText {

namespace {
// Windows-1251, bytes 0x80..0xFF. 0x98 is unassigned; it maps to U+0098 so that
// every byte still round-trips.
constexpr char16_t kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

const QHash<char16_t, char> &cp1251Reverse()
{
    // A function-local static, built once on the first call and shared afterwards.
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 128; ++i)
            t.insert(kCp1251High[i], char(0x80 + i));
        return t;
    }();
    return table;
}
} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    // Checked in place: decoding a large file only to look at the error flag
    // would cost twice its size in memory.
    Utf8Check check;
    check.feed(bytes);
    return check.finish();
}

void Utf8Check::feed(QByteArrayView piece)
{
    // Runs of plain ASCII, most of any file, are passed over eight bytes at a
    // time. A run of other bytes goes up to the next ASCII byte: a character
    // never ends in an ASCII byte, nor does one begin with it.
    const char *p = piece.data();
    const char *const end = p + piece.size();
    // Stops as soon as any run proved invalid; later pieces are then ignored.
    while (m_valid && p < end) {
        // ASCII is skipped only when no run is pending. A pending run continues at the start of
        // this piece, and an ASCII byte there ends it with an empty addition.
        if (m_run.isEmpty()) {
            // memcpy reads eight bytes without an alignment requirement. Any byte with its top bit
            // set leaves the fast path, and the rest is scanned byte by byte.
            while (end - p >= 8) {
                quint64 word;
                std::memcpy(&word, p, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                p += 8;
            }
            while (p < end && static_cast<unsigned char>(*p) < 0x80)
                ++p;
            if (p == end)
                return;
        }
        const char *run = p;
        while (run < end && static_cast<unsigned char>(*run) >= 0x80)
            ++run;
        // Example: a piece ends with 0xD0 and the next begins 0x9F 'a'. 0xD0 is kept here, and the
        // next call appends 0x9F and checks 0xD0 0x9F together.
        if (run == end) {
            m_run.append(p, run - p); // the run may go on in the next piece
            return;
        }
        if (m_run.isEmpty()) {
            m_valid = QUtf8StringView(p, run - p).isValidUtf8();
        } else {
            m_run.append(p, run - p);
            m_valid = QUtf8StringView(m_run).isValidUtf8();
            m_run.clear();
        }
        p = run;
    }
}

bool Utf8Check::finish()
{
    // A run that reached the last byte fed is checked only here.
    if (m_valid && !m_run.isEmpty())
        m_valid = QUtf8StringView(m_run).isValidUtf8();
    m_run.clear();
    return m_valid;
}

Encoding detect(QByteArrayView wholeFile)
{
    return isValidUtf8(wholeFile) ? Encoding::Utf8 : Encoding::Cp1251;
}

Encoding detect(const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines) {
        if (!isValidUtf8(line))
            return Encoding::Cp1251;
    }
    return Encoding::Utf8;
}

void appendAsUtf8(QByteArrayView bytes, Encoding encoding, ByteSink &out)
{
    if (encoding == Encoding::Utf8) {
        out.put(bytes);
        return;
    }
    // Three bytes of UTF-8 at most for each byte.
    char *const begin = out.room(3 * bytes.size());
    char *to = begin;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            *to++ = c;
            continue;
        }
        const char16_t u = kCp1251High[b - 0x80];
        // u = 0x0410 gives 0xD0 0x90; u = 0x2116 needs the three-byte form 0xE2 0x84 0x96.
        if (u < 0x800) {
            *to++ = char(0xC0 | (u >> 6));
        } else {
            *to++ = char(0xE0 | (u >> 12));
            *to++ = char(0x80 | ((u >> 6) & 0x3F));
        }
        *to++ = char(0x80 | (u & 0x3F));
    }
    out.advance(to - begin);
}

QString decode(QByteArrayView bytes, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return QString::fromUtf8(bytes);
    QString out;
    // Every byte becomes exactly one UTF-16 unit, so the byte count is the final length.
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.append(b < 0x80 ? QChar(char16_t(b)) : QChar(kCp1251High[b - 0x80]));
    }
    return out;
}

QString decodeLines(const QList<QByteArray> &lines, Encoding encoding)
{
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out.append(QLatin1Char('\n'));
        out.append(decode(lines[i], encoding));
    }
    return out;
}

bool encode(const QString &text, Encoding encoding, QByteArray *out, QString *refused)
{
    // Returns false so that each caller can return it directly. A valid surrogate pair is reported
    // as both of its units.
    auto refuse = [&text, refused](qsizetype i) {
        if (refused) {
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            *refused = text.mid(i, pair ? 2 : 1);
        }
        return false;
    };

    if (encoding == Encoding::Utf8) {
        // Only a surrogate without its partner has no UTF-8 form.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            // Skips the low half of a valid pair; any other surrogate unit is unpaired.
            if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (ch.isSurrogate())
                return refuse(i);
        }
        *out = text.toUtf8();
        return true;
    }

    QByteArray bytes;
    bytes.reserve(text.size());
    const auto &reverse = cp1251Reverse();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            bytes.append(char(u));
            continue;
        }
        const auto it = reverse.constFind(u);
        // Surrogates and anything else outside the table are refused, including each half of a
        // valid pair.
        if (it == reverse.constEnd())
            return refuse(i);
        bytes.append(it.value());
    }
    *out = std::move(bytes);
    return true;
}

QString encodingName(Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Windows-1251");
}

QString refusal(const QString &character, Encoding encoding, const QString &fileName)
{
    // The code point comes from a pair, or from the single unit; an empty string gives 0.
    const char32_t code = character.size() == 2 ? QChar::surrogateToUcs4(character[0], character[1])
                                                : char32_t(character.isEmpty() ? 0 : character[0].unicode());
    // A lone surrogate is not shown, only its code, e.g. «» (U+D800). The code is padded to four
    // uppercase hex digits, so 0x1F600 appears as 1F600.
    const QString shown = character.size() == 1 && character[0].isSurrogate() ? QString() : character;
    return QStringLiteral("Символ «%1» (U+%2) нельзя записать в файл %3: файл в кодировке %4.")
        .arg(shown, QStringLiteral("%1").arg(quint32(code), 4, 16, QLatin1Char('0')).toUpper(), fileName,
             encodingName(encoding));
}

} // namespace DisplayText
