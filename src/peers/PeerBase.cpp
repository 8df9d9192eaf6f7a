#include "peers/PeerBase.h"

#include "app/TextFile.h"
#include "peers/NumberScanner.h"
#include "peers/SipRules.h"

using namespace SipRules;

namespace PeerBase {

bool readBase(const QString &path, ParsedBase *base, QString *error)
{
    QByteArray data;
    if (!TextFile::readAll(path, &data, error))
        return false;
    *base = ParsedBase(std::move(data));
    return true;
}

namespace {

bool scanNumbers(const QString &path, NumberScanner *scanner, QString *error)
{
    if (!TextFile::readInPieces(path, [scanner](const char *data, qsizetype size) { scanner->feed(data, size); },
                                error))
        return false;
    scanner->finish();
    return true;
}

} // namespace

bool readNumbers(const QString &path, QList<QByteArray> *numbers, QString *error)
{
    NumberScanner scanner;
    if (!scanNumbers(path, &scanner, error))
        return false;
    *numbers = scanner.numbers();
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
    const DataWrite::Outcome outcome = DataWrite::commit(request, base.render(edits), &base.data());
    if (!outcome.written && error)
        *error = outcome.reason;
    if (said)
        *said = outcome;
    return outcome.written;
}

QList<qsizetype> peerSections(const ParsedBase &base, QByteArrayView number)
{
    QList<qsizetype> out;
    for (qsizetype i = base.firstSectionNamed(number); i >= 0; i = base.sections()[i].nextSameName) {
        if (!base.sections()[i].reserved)
            out.append(i);
    }
    return out;
}

QList<qsizetype> shownLines(const ParsedBase &base, const Section &section)
{
    QList<qsizetype> out;
    for (qsizetype i = section.header + 1; i < section.end; ++i) {
        const QByteArrayView line = base.line(i);
        if (!isBlankLine(line) && !isCommentLine(line))
            out.append(i);
    }
    return out;
}

PeerSections collectPeer(const ParsedBase &base, QByteArrayView number)
{
    PeerSections result;
    for (const qsizetype s : peerSections(base, number)) {
        // The header as "[number]": what follows the first ']' is not shown.
        result.peerText.append('[' + number.toByteArray() + ']');
        for (const qsizetype i : shownLines(base, base.sections()[s])) {
            const QByteArrayView line = base.line(i);
            result.peerText.append(line.toByteArray());
            if (isContextLine(line))
                result.contexts.append(contextValue(line));
        }
    }
    return result;
}

} // namespace PeerBase
