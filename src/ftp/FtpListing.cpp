/*
 * Turns the lines of a remote directory listing into entries. parse hands each line either to the
 * MLSD reader or to parseListLine, which tries the Unix form and then the DOS form. The Unix
 * reader splits a line into blank-separated tokens and tests them against patterns to find the
 * date. Every reader cuts the name from a byte offset in the raw line, so blanks inside a name
 * survive, and every reader drops empty names, "." and "..".
 */
#include "ftp/FtpListing.h"

#include <QRegularExpression>

namespace FtpListing {

namespace {

// A run of non-blank bytes and its byte offset in the line, kept so the name can be cut from the
// line itself rather than rebuilt from tokens.
struct Token {
    QByteArray text;
    qsizetype start;
};

// Splits at spaces and tabs; runs of blanks give no empty tokens. Example: "a  b" gives {"a", 0}
// and {"b", 3}.
QList<Token> tokens(const QByteArray &line)
{
    QList<Token> out;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line.at(i) == ' ' || line.at(i) == '\t'))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && line.at(i) != ' ' && line.at(i) != '\t')
            ++i;
        if (i > start)
            out.append({ line.mid(start, i - start), start });
    }
    return out;
}

// Exactly three letters in any case, so "JAN" passes and "January" does not.
bool isMonth(const QByteArray &t)
{
    static const QList<QByteArray> months
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    return t.size() == 3 && months.contains(t.toLower());
}

// toLongLong accepts a sign, so a leading '+' or '-' is refused here to keep only unsigned digits.
bool isNumber(const QByteArray &t)
{
    bool ok = false;
    t.toLongLong(&ok);
    return ok && !t.startsWith('-') && !t.startsWith('+');
}

// Latin-1 maps each byte to one character, so any byte sequence converts without loss.
bool matches(const QByteArray &t, const QRegularExpression &re)
{
    return re.match(QString::fromLatin1(t)).hasMatch();
}

// All three readers end here, so a listing never yields its own directory, its parent or a
// nameless entry.
std::optional<FtpEntry> dotsAreNoEntries(FtpEntry e)
{
    if (e.name.isEmpty() || e.name == "." || e.name == "..")
        return std::nullopt;
    return e;
}

std::optional<FtpEntry> parseUnix(const QByteArray &line)
{
    static const QRegularExpression mode(QStringLiteral("^[-dlcbpsDw][-rwxsStTlL]{9}[+.@]?$"));
    static const QRegularExpression timeOrYear(QStringLiteral("^(\\d{1,2}:\\d{2}|\\d{4})$"));
    static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression isoTime(QStringLiteral("^\\d{1,2}:\\d{2}(:\\d{2})?$"));
    const QList<Token> t = tokens(line);
    // The first token must be a type letter followed by nine permission characters and an optional
    // one-character marker.
    if (t.size() < 4 || !matches(t.at(0).text, mode))
        return std::nullopt;

    // The name starts one blank after the date ("Jan 15 10:30", "15 Jan 2024"
    // or "2024-01-15 10:30"), so a name may begin with blanks. The date is looked for where it usually stands first
    // (after owner, group and size, or after owner and size), so that an owner
    // named like a month does not pass for one.
    qsizetype nameStart = -1;
    qsizetype sizeIndex = -1;
    // Example "-rw-r--r-- 1 owner group 1234 Jan 15 10:30 name": candidate 5 is tried first, t[4]
    // "1234" is a number, "Jan 15 10:30" matches, so the name starts one byte after "10:30" and
    // the size is t[4].
    QList<int> order = { 5, 4 };
    for (int i = 2; i < t.size(); ++i) {
        if (i != 4 && i != 5)
            order.append(i);
    }
    for (const int i : std::as_const(order)) {
        // The token before the date must be a number (the size), and two more tokens must follow
        // i.
        if (i + 2 >= t.size() || !isNumber(t.at(i - 1).text))
            continue;
        if (isMonth(t.at(i).text) && isNumber(t.at(i + 1).text) && matches(t.at(i + 2).text, timeOrYear)
            && i + 3 < t.size()) {
            // Only one blank after the time or year is skipped, so any further blanks become the
            // start of the name.
            nameStart = t.at(i + 2).start + t.at(i + 2).text.size() + 1;
        } else if (isNumber(t.at(i).text) && isMonth(t.at(i + 1).text) && matches(t.at(i + 2).text, timeOrYear)
            && i + 3 < t.size() && i >= 3 && isNumber(t.at(i - 1).text)) {
            nameStart = t.at(i + 2).start + t.at(i + 2).text.size() + 1;
        } else if (matches(t.at(i).text, isoDate) && matches(t.at(i + 1).text, isoTime)) {
            nameStart = t.at(i + 1).start + t.at(i + 1).text.size() + 1;
        }
        if (nameStart >= 0) {
            sizeIndex = i - 1;
            break;
        }
    }
    // No date was found, so this is not a Unix line and parseListLine goes on to the DOS form.
    if (nameStart < 0)
        return std::nullopt;

    FtpEntry e;
    const char type = t.at(0).text.at(0);
    e.isDirectory = type == 'd' || type == 'D';
    e.name = line.mid(nameStart);
    // Only a lowercase 'l' is treated as a link; "name -> target" keeps the link's own name.
    if (type == 'l') {
        const qsizetype arrow = e.name.indexOf(" -> ");
        if (arrow >= 0)
            e.name.truncate(arrow);
    }
    // When this token is not a number, size stays -1, meaning the listing gave no size.
    if (isNumber(t.at(sizeIndex).text))
        e.size = t.at(sizeIndex).text.toLongLong();
    return dotsAreNoEntries(e);
}

// Date, time with an optional AM or PM, then "<DIR>" or a size, then blanks; the name starts where
// the match ends. Example: "01-15-24  10:30AM  1234 name" gives size 1234 and name "name".
std::optional<FtpEntry> parseDos(const QByteArray &line)
{
    static const QRegularExpression dos(
        QStringLiteral("^(\\d{1,2}-\\d{1,2}-\\d{2,4})\\s+(\\d{1,2}:\\d{2}\\s*([AaPp][Mm])?)\\s+(<DIR>|\\d+)\\s+"));
    const QString text = QString::fromLatin1(line); // one character per byte: offsets stay byte offsets
    const QRegularExpressionMatch m = dos.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    FtpEntry e;
    e.name = line.mid(m.capturedEnd(0));
    // The comparison is case-sensitive, so only "<DIR>" in capitals marks a folder.
    e.isDirectory = m.captured(4) == QLatin1String("<DIR>");
    if (!e.isDirectory)
        e.size = m.captured(4).toLongLong();
    return dotsAreNoEntries(e);
}

} // namespace

// A line that fits the Unix form is never tried as DOS.
std::optional<FtpEntry> parseListLine(const QByteArray &line)
{
    if (auto e = parseUnix(line))
        return e;
    return parseDos(line);
}

// Example: "type=file;size=1234; name" gives the facts "type=file", "size=1234" and an empty one,
// and the name "name". Fact names are compared case-insensitively, facts without '=' are skipped,
// and unknown facts are ignored.
std::optional<FtpEntry> parseMlsdLine(const QByteArray &line)
{
    // The facts end at the first space; the name is everything after it.
    const qsizetype space = line.indexOf(' ');
    if (space < 0)
        return std::nullopt;
    FtpEntry e;
    e.name = line.mid(space + 1);
    QByteArray type;
    for (const QByteArray &fact : line.left(space).split(';')) {
        const qsizetype eq = fact.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = fact.left(eq).toLower();
        const QByteArray value = fact.mid(eq + 1);
        if (key == "type")
            type = value.toLower();
        else if (key == "size" && isNumber(value))
            e.size = value.toLongLong();
    }
    // "cdir" and "pdir" are the directory itself and its parent.
    if (type == "cdir" || type == "pdir")
        return std::nullopt;
    // Only the type "dir" counts as a directory; "file" and any other type count as files.
    e.isDirectory = type == "dir";
    return dotsAreNoEntries(e);
}

// Lines that give no entry are skipped; the rest keep their order.
QList<FtpEntry> parse(const QList<QByteArray> &lines, bool mlsd)
{
    QList<FtpEntry> out;
    for (const QByteArray &line : lines) {
        if (auto e = mlsd ? parseMlsdLine(line) : parseListLine(line))
            out.append(*e);
    }
    return out;
}

} // namespace FtpListing
