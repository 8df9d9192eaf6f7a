/*
 * Turns values from a config file into the form the exchange reports them in, so the comparison
 * can match them as text. callerId splits a caller id into name and number, normalises both and
 * prints them again as each driver does. codecs replays allow and disallow lines over a starting
 * list and prints the result in parentheses joined by bars, or gives no value for cases it does
 * not model. flag prints a boolean as Y or N.
 */
#include "verify/ExchangeForm.h"

namespace ExchangeForm {

namespace {

bool isBlank(char c)
{
    // Space, and tab through carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QByteArray strip(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Blanks stripped, then one pair of surrounding double quotes.
QByteArray stripQuoted(const QByteArray &text, bool *stripped = nullptr)
{
    QByteArray s = strip(text);
    // A single quote character alone is not a pair; "\"Bob\"" gives Bob.
    const bool quoted = s.size() >= 2 && s.front() == '"' && s.back() == '"';
    if (stripped)
        *stripped = quoted;
    return quoted ? s.mid(1, s.size() - 2) : s;
}

// A phone number without blanks, parentheses and (outside [...]) dashes; a dot
// only stays at the end.
QByteArray shrinkNumber(const QByteArray &n)
{
    QByteArray out;
    // Dashes between [ and ] stay: "8 (495) 123-45-67" gives "84951234567", while "[1-5]" keeps
    // its dash.
    int bracketed = 0;
    for (qsizetype i = 0; i < n.size(); ++i) {
        const char c = n[i];
        if (c == '[')
            ++bracketed;
        else if (c == ']')
            --bracketed;
        if (c == '-' && !bracketed)
            continue;
        if (c == '.' && i + 1 < n.size())
            continue;
        if (c == '(' || c == ' ' || c == ')')
            continue;
        out.append(c);
    }
    return out;
}

bool isPhoneNumber(const QByteArray &n)
{
    if (n.isEmpty())
        return false;
    for (char c : n) {
        // Digits, '*', '#' and '+' only.
        if (!(c >= '0' && c <= '9') && c != '*' && c != '#' && c != '+')
            return false;
    }
    return true;
}

QByteArray unescapeQuoted(const QByteArray &text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A trailing lone backslash is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        out.append(text[i]);
    }
    return out;
}

// A quoted name as the exchange prints it: a backslash before every character
// a quoted string of SIP may not hold as it is.
QByteArray escapeQuoted(const QByteArray &text)
{
    QByteArray out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Tab, vertical tab, space, '!', '#' to '[', ']' to '~' and bytes above 0x7f pass; a
        // double quote, a backslash and other control bytes get a backslash, so a"b becomes a\"b.
        const bool plain = c == '\t' || c == '\v' || c == ' ' || c == '!' || (c >= '#' && c <= '[')
            || (c >= ']' && c <= '~') || c > 0x7f;
        if (!plain)
            out.append('\\');
        out.append(ch);
    }
    return out;
}

} // namespace

QByteArray callerId(const QByteArray &value, Driver driver)
{
    bool quotesStripped = false;
    const QByteArray in = stripQuoted(value, &quotesStripped);
    QByteArray name;
    QByteArray number;
    const qsizetype ls = in.lastIndexOf('<');
    // The last '<' is taken, so one inside the name stays with it: "Bob" <8 (495) 123> gives name
    // Bob and number 8495123.
    if (ls >= 0) {
        QByteArray location = in.mid(ls + 1);
        const qsizetype le = location.lastIndexOf('>');
        if (le >= 0)
            location.truncate(le);
        number = shrinkNumber(location);
        name = unescapeQuoted(stripQuoted(in.left(ls)));
    } else {
        const QByteArray shrunk = shrinkNumber(in);
        // Without angle brackets a quoted value is always a name; an unquoted one is a number only
        // if it shrinks to phone characters, so 100 is a number and Bob a name.
        if (!quotesStripped && isPhoneNumber(shrunk))
            number = shrunk;
        else
            name = unescapeQuoted(stripQuoted(in));
    }

    // chan_sip always prints both parts, empty ones too: 100 alone gives "" <100>.
    if (driver == Driver::ChanSip)
        return '"' + escapeQuoted(name) + "\" <" + number + '>';
    if (!name.isEmpty() && !number.isEmpty())
        return '"' + escapeQuoted(name) + "\" <" + number + '>';
    if (!name.isEmpty())
        return name;
    if (!number.isEmpty())
        return number;
    return noCallerId(driver);
}

QByteArray noCallerId(Driver driver)
{
    return driver == Driver::ChanSip ? QByteArray("\"\" <>") : QByteArray("<unknown>");
}

std::optional<QByteArray> codecs(const QList<QByteArray> &start, const QList<CodecLine> &lines)
{
    QList<QByteArray> list = start;
    for (const CodecLine &line : lines) {
        QByteArray value = strip(line.value);
        bool allowing = line.allow;
        // A printed list given back: its parentheses dropped and the opposite
        // of the line done to every codec first.
        if (value.size() >= 2 && value.front() == '(' && value.back() == ')') {
            value = value.mid(1, value.size() - 2);
            if (allowing)
                list.clear();
            else
                return std::nullopt;
        }
        // Bars and commas both separate items, '!' inverts one item and a ':' suffix is dropped:
        // starting from ulaw,gsm, allow=g729:20,!gsm removes gsm and appends g729.
        for (QByteArray item : value.replace('|', ',').split(',')) {
            item = strip(item);
            bool itemAllowing = allowing;
            if (item.startsWith('!')) {
                item.remove(0, 1);
                itemAllowing = !allowing;
            }
            if (const qsizetype colon = item.lastIndexOf(':'); colon >= 0)
                item.truncate(colon);
            item = strip(item).toLower();
            if (item.isEmpty())
                continue;
            // Allowing all cannot be listed, so there is no value; disallowing all empties the
            // list.
            if (item == "all") {
                if (itemAllowing)
                    return std::nullopt;
                list.clear();
            } else if (itemAllowing) {
                if (!list.contains(item))
                    list.append(item);
            } else {
                list.removeAll(item);
            }
        }
    }
    // Starting from ulaw,alaw with disallow=alaw gives "(ulaw)"; disallow=all gives "(nothing)".
    if (list.isEmpty())
        return QByteArray("(nothing)");
    return '(' + list.join('|') + ')';
}

QList<QByteArray> chanSipDefaultCodecs()
{
    return {"ulaw", "alaw", "gsm", "h263"};
}

QByteArray flag(bool on)
{
    return on ? QByteArray("Y") : QByteArray("N");
}

} // namespace ExchangeForm
