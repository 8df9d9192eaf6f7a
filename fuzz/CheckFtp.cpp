// What an FTP server sends: the replies of the control connection and the
// lines of directory listings.
#include "FuzzChecks.h"

#include "app/TextFile.h"
#include "ftp/FtpListing.h"
#include "ftp/FtpReply.h"

namespace FuzzChecks {

namespace {

// The chunks of stream, cut where the state of a generator seeded by seed says.
QList<QByteArray> cutAtRandom(const QByteArray &stream, quint8 seed)
{
    quint32 state = seed * 2654435761u + 1;
    const int largest = 1 + seed % 32;
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < stream.size();) {
        state = state * 1664525u + 1013904223u;
        const qsizetype size = 1 + (state >> 16) % largest;
        chunks.append(stream.mid(at, size));
        at += size;
    }
    return chunks;
}

// The lines the reader takes off a buffer that the chunks fill one by one.
QList<QByteArray> linesOf(const QList<QByteArray> &chunks, QByteArray *rest)
{
    QList<QByteArray> lines;
    rest->clear();
    for (const QByteArray &chunk : chunks) {
        rest->append(chunk);
        while (const std::optional<QByteArray> line = FtpReplyReader::takeLine(rest))
            lines.append(*line);
    }
    return lines;
}

int codeOf(const QByteArray &line)
{
    if (line.size() < 3 || line[0] < '1' || line[0] > '5')
        return 0;
    for (int i = 1; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return 0;
    }
    return line.left(3).toInt();
}

// "123 text" or a bare "123": the line that ends a reply of code 123.
bool endsReply(const QByteArray &line, int code)
{
    return codeOf(line) == code && (line.size() == 3 || line[3] == ' ');
}

} // namespace

// The first byte chooses how the rest is cut into chunks.
QString ftpReplies(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const QByteArray stream = data.mid(1);

    // Any cutting of the stream gives the same lines and the same unfinished rest.
    QByteArray whole, cut;
    const QList<QByteArray> lines = linesOf({stream}, &whole);
    FUZZ_EXPECT(linesOf(cutAtRandom(stream, quint8(data[0])), &cut) == lines && cut == whole,
                "the lines depend on where the stream was cut");
    QList<QByteArray> pieces = stream.split('\n');
    FUZZ_EXPECT(whole == pieces.takeLast(), "the unfinished rest is not what follows the last line end");
    for (QByteArray &piece : pieces) {
        if (piece.endsWith('\r'))
            piece.chop(1);
    }
    FUZZ_EXPECT(lines == pieces, "the lines are not the stream cut at each LF, one CR before it dropped");

    // Each reply is a run of lines that opens with its code and a blank or a
    // dash, and closes with its code and a blank; lines outside replies are dropped.
    FtpReplyReader reader;
    qsizetype open = -1; // the first line of the reply that has not closed yet
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<FtpReply> reply = reader.feedLine(lines[i]);
        if (!reply) {
            const bool opens = codeOf(lines[i]) != 0 && lines[i].size() > 3 && lines[i][3] == '-';
            if (open < 0 && opens)
                open = i;
            continue;
        }
        const qsizetype first = open < 0 ? i : open;
        const int code = codeOf(lines[first]);
        FUZZ_EXPECT(reply->code == code && code >= 100 && code < 600, "a reply with a code its first line lacks");
        FUZZ_EXPECT(reply->lines == lines.mid(first, i - first + 1), "a reply that is not a run of lines");
        FUZZ_EXPECT(endsReply(reply->lines.constLast(), code), "a reply closed by a line that does not close it");
        for (qsizetype k = 1; k + 1 < reply->lines.size(); ++k)
            FUZZ_EXPECT(!endsReply(reply->lines[k], code), "a reply that goes on past its closing line");
        open = -1;
    }
    return {};
}

// The first byte chooses LIST (even) or MLSD (odd); the rest is the listing.
QString ftpListings(const QByteArray &data)
{
    if (data.isEmpty())
        return {};
    const bool mlsd = data[0] & 1;
    const QList<QByteArray> lines = TextFile::splitLines(data.mid(1));
    const QList<FtpEntry> entries = FtpListing::parse(lines, mlsd);

    // Every entry comes from one line, in order, and names what ends that line.
    qsizetype next = 0;
    for (const QByteArray &line : lines) {
        const std::optional<FtpEntry> entry = mlsd ? FtpListing::parseMlsdLine(line) : FtpListing::parseListLine(line);
        if (!entry)
            continue;
        FUZZ_EXPECT(next < entries.size() && entries[next].name == entry->name, "the listing skips or changes an entry");
        ++next;
        FUZZ_EXPECT(!entry->name.isEmpty() && entry->name != "." && entry->name != "..",
                    "an entry with no name or for the folder itself");
        FUZZ_EXPECT(entry->size >= -1, "an entry with a negative size");
        // A listing line may start with blanks; its type is the first letter after them.
        const QByteArray mode = line.trimmed();
        const bool link = !mlsd && mode.startsWith('l') && line.contains(entry->name + " -> ");
        FUZZ_EXPECT(line.endsWith(entry->name) || link, "an entry name that is not the end of its line");
    }
    FUZZ_EXPECT(next == entries.size(), "the listing has entries no line gives");
    return {};
}

} // namespace FuzzChecks
