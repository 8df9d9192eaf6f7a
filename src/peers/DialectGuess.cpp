/*
 * Guesses from a base's raw bytes which SIP driver it was written for, and builds the warnings
 * shown when that guess differs from the chosen driver. looksLike tries the PJSIP sign first, a
 * line type=endpoint, and only then the chan_sip sign, a host= or secret= line in a section whose
 * name passes SipRules' integer test. mismatch reports the guess only when it disagrees. Both
 * scans read lines loosely: a ';' anywhere ends a line's content, and block comments are not
 * followed.
 */
#include "peers/DialectGuess.h"

#include "peers/SipRules.h"

#include <cstring>

namespace DialectGuess {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    // A trailing '\r' is dropped as well, because hasChanSipNumber splits lines on '\n' alone and
    // CRLF lines keep it.
    while (!text.isEmpty() && (isBlank(text.back()) || text.back() == '\r'))
        text.chop(1);
    return text;
}

// lower must already be lower case: OR with 0x20 turns 'A'..'Z' into 'a'..'z', so "Host" matches
// "host".
bool sameLetters(QByteArrayView text, QByteArrayView lower)
{
    if (text.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((text[i] | 0x20) != lower[i])
            return false;
    }
    return true;
}

// A line's key and value: around its first '=', up to a ';' comment.
bool keyAndValue(QByteArrayView line, QByteArrayView *key, QByteArrayView *value)
{
    // The first ';' cuts the line, so a commented-out ";secret=x" has no '=' left. Example:
    // "Secret => abc ; old" gives key "Secret" and value "abc", with the '>' of "=>" skipped.
    const qsizetype semi = line.indexOf(';');
    if (semi >= 0)
        line.truncate(semi);
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    *key = trimmed(line.first(eq));
    QByteArrayView rest = line.sliced(eq + 1);
    if (rest.startsWith('>'))
        rest = rest.sliced(1);
    *value = trimmed(rest);
    return true;
}

// The line of content that holds the byte at.
QByteArrayView lineAround(QByteArrayView content, qsizetype at)
{
    qsizetype start = at;
    // Both '\n' and '\r' end a line here, so a CRLF line stops before its '\r'.
    while (start > 0 && content[start - 1] != '\n' && content[start - 1] != '\r')
        --start;
    qsizetype end = at;
    while (end < content.size() && content[end] != '\n' && content[end] != '\r')
        ++end;
    return content.sliced(start, end - start);
}

bool hasChanSipNumber(QByteArrayView content)
{
    bool inNumber = false;
    qsizetype pos = 0;
    while (pos < content.size()) {
        const char *start = content.data() + pos;
        const void *lf = std::memchr(start, '\n', size_t(content.size() - pos));
        const qsizetype end = lf ? static_cast<const char *>(lf) - content.data() : content.size();
        const QByteArrayView line = trimmed(content.sliced(pos, end - pos));
        pos = end + 1;
        // The name is what stands between '[' and the first ']', so "[101](tpl)" is tested as
        // "101". close > 1 rules out "[]". Lines before any header count as outside a number.
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            inNumber = close > 1 && SipRules::passesIntegerTest(line.sliced(1, close - 1));
            continue;
        }
        QByteArrayView key;
        QByteArrayView value;
        // The first host= or secret= line inside a number's section decides, whatever the key's
        // letter case.
        if (inNumber && keyAndValue(line, &key, &value) && (sameLetters(key, "host") || sameLetters(key, "secret")))
            return true;
    }
    return false;
}

} // namespace

bool hasEndpointSection(QByteArrayView content)
{
    // "endpoint" is rare in sip.conf and comes early in pjsip.conf: looking
    // for the word first keeps both cases to a quick search.
    // memmem: several times faster than a byte-array search over a large base.
    auto find = [&content](qsizetype from) -> qsizetype {
        if (content.size() - from < 8) // also keeps a null view's data from memmem
            return -1;
        const void *hit = ::memmem(content.data() + from, size_t(content.size() - from), "endpoint", 8);
        return hit ? static_cast<const char *>(hit) - content.data() : -1;
    };
    // Each hit is judged by its whole line. The key must be "type" in any case and the value
    // exactly "endpoint", so "Type = endpoint" counts. A hit after a ';' or under another key does
    // not. The next search starts past the hit's eight bytes.
    for (qsizetype at = find(0); at >= 0; at = find(at + 8)) {
        QByteArrayView key;
        QByteArrayView value;
        if (keyAndValue(lineAround(content, at), &key, &value) && sameLetters(key, "type") && value == "endpoint")
            return true;
    }
    return false;
}

std::optional<SipDriver> looksLike(QByteArrayView content)
{
    // The PJSIP sign is tried first, so a file that shows both signs is taken as PJSIP.
    if (hasEndpointSection(content))
        return SipDriver::Pjsip;
    if (hasChanSipNumber(content))
        return SipDriver::ChanSip;
    return std::nullopt;
}

std::optional<SipDriver> mismatch(QByteArrayView content, SipDriver chosen)
{
    const std::optional<SipDriver> seen = looksLike(content);
    // Content that shows neither sign reports nothing.
    if (seen && *seen != chosen)
        return seen;
    return std::nullopt;
}

QString statusText(SipDriver looksLike)
{
    // Any value other than Pjsip gets the chan_sip text.
    return looksLike == SipDriver::Pjsip
        ? QStringLiteral("похож на базу PJSIP: драйвер SIP выбирается на вкладке «Конфигурация»")
        : QStringLiteral("похож на базу chan_sip: драйвер SIP выбирается на вкладке «Конфигурация»");
}

QString boxText(const QString &fileName, SipDriver looksLike)
{
    if (looksLike == SipDriver::Pjsip)
        return QStringLiteral("Файл %1 похож на базу номеров PJSIP (pjsip.conf): в нём есть разделы с type=endpoint, "
                              "а выбран драйвер chan_sip. Номера такого файла показываются и меняются как номера "
                              "sip.conf.\n\nЧтобы работать с ним как с pjsip.conf, выберите «PJSIP (pjsip.conf)» в "
                              "поле «Драйвер SIP» на вкладке «Конфигурация» и нажмите «Применить».")
            .arg(fileName);
    return QStringLiteral("Файл %1 похож на базу номеров chan_sip (sip.conf): в нём нет разделов с type=endpoint, "
                          "но есть разделы номеров со строками host= или secret=, а выбран драйвер PJSIP. Номера "
                          "такого файла показываются и меняются как номера pjsip.conf.\n\nЧтобы работать с ним как с "
                          "sip.conf, выберите «chan_sip (sip.conf)» в поле «Драйвер SIP» на вкладке «Конфигурация» и "
                          "нажмите «Применить».")
        .arg(fileName);
}

} // namespace DialectGuess
