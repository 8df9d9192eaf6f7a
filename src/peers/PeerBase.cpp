/*
 * Reads, scans and writes the peer base file, and gathers what is shown for one number. readBase
 * parses the whole file, while readNumbers streams it in pieces through a NumberScanner into
 * either a NumberList or a callback. writeBase hands the rendering of the edits to
 * DataWrite::commit, so the output is streamed rather than built in memory first. collectPeer
 * relies on peerSections and shownLines to pick the number's sections and their visible lines.
 */
#include "peers/PeerBase.h"

#include "app/TextFile.h"
#include "peers/NumberScanner.h"
#include "peers/SipRules.h"

using namespace SipRules;

namespace PeerBase {

bool readBase(const QString &path, ParsedBase *base, QString *error)
{
    // ParsedBase::read reports the file's encoding, but callers of readBase do not need it, so it
    // is dropped.
    DisplayText::Encoding encoding;
    return ParsedBase::read(path, base, &encoding, error);
}

namespace {

bool scanNumbers(const QString &path, NumberScanner *scanner, QString *error)
{
    // finish runs only when every piece was read; a failed read returns before it, leaving the
    // scanner unfinished.
    if (!TextFile::readInPieces(path, [scanner](const char *data, qsizetype size) { scanner->feed(data, size); },
                                error))
        return false;
    scanner->finish();
    return true;
}

} // namespace

bool readNumbers(const QString &path, NumberList *numbers, QString *error)
{
    NumberList::Builder builder;
    NumberScanner scanner([&builder](QByteArrayView number) { builder.append(number); });
    // On failure *numbers is not assigned and keeps its earlier value.
    if (!scanNumbers(path, &scanner, error))
        return false;
    *numbers = builder.take();
    return true;
}

bool readNumbers(const QString &path, const std::function<void(QByteArrayView)> &found, QString *error)
{
    NumberScanner scanner(found);
    return scanNumbers(path, &scanner, error);
}

bool writeBase(const DataWrite::Request &request, const ParsedBase &base, const LineEdits &edits, QString *error,
               DataWrite::Outcome *said)
{
    // Streamed: the lines go to the file as they are rendered, through a buffer of a fixed size.
    const QByteArrayView previous = base.data();
    const DataWrite::Outcome outcome = DataWrite::commit(
        request, [&base, &edits](ByteSink &sink) { base.render(edits, sink); }, &previous);
    // *error is set only on failure, but *said gets the outcome whether or not the write
    // succeeded.
    if (!outcome.written && error)
        *error = outcome.reason;
    if (said)
        *said = outcome;
    return outcome.written;
}

QList<qsizetype> peerSections(const ParsedBase &base, QByteArrayView number)
{
    QList<qsizetype> out;
    // A result of -1 from firstSectionNamed or nextSectionNamed ends the walk, so a missing number
    // gives an empty list.
    for (qsizetype i = base.firstSectionNamed(number); i >= 0; i = base.nextSectionNamed(i)) {
        if (!base.sections()[i].reserved)
            out.append(i);
    }
    return out;
}

QList<Line> shownLines(const ParsedBase &base, const Section &section)
{
    QList<Line> out;
    for (const Line &line : base.bodyLines(section)) {
        if (!isBlankLine(line.text) && !isCommentLine(line.text))
            out.append(line);
    }
    return out;
}

PeerSections collectPeer(const ParsedBase &base, QByteArrayView number)
{
    PeerSections result;
    for (const qsizetype s : peerSections(base, number)) {
        // The header as "[number]": what follows the first ']' is not shown.
        result.peerText.append('[' + number.toByteArray() + ']');
        for (const Line &line : shownLines(base, base.sections()[s])) {
            result.peerText.append(line.text.toByteArray());
            if (isContextLine(line.text))
                result.contexts.append(contextValue(line.text));
        }
    }
    return result;
}

} // namespace PeerBase
