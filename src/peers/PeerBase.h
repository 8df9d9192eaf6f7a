#pragma once

#include "app/DataWrite.h"
#include "peers/ParsedBase.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Reading sip.conf: the numbers it holds and the section of one number.
namespace PeerBase {

// Reads and parses the whole file; on failure returns false with the reason in *error.
bool readBase(const QString &path, ParsedBase *base, QString *error = nullptr);
// Writes the base with the edits applied (every line followed by CR LF)
// through the one entry point of data-file writes; on failure returns false
// with the reason in *error. *outcome gets what the write said.
bool writeBase(const DataWrite::Request &request, const ParsedBase &base, const LineEdits &edits,
               QString *error = nullptr, DataWrite::Outcome *outcome = nullptr);

// Whole-base operations report how far they got: progress(done) every
// kProgressStep items and once at the end.
using Progress = std::function<void(qsizetype done)>;
constexpr qsizetype kProgressStep = 2048;

// Every number of the file, as ParsedBase::numbers() lists them, read in
// pieces (the fast way to list a large base).
bool readNumbers(const QString &path, NumberList *numbers, QString *error = nullptr);
// The same, each number handed to found as it is met (the view lasts for the call).
bool readNumbers(const QString &path, const std::function<void(QByteArrayView)> &found, QString *error = nullptr);

struct PeerSections {
    // "[number]" and then the section's lines that are neither blank nor
    // comments, for every section headed by the number, in file order.
    QList<QByteArray> peerText;
    // The context value of each context line met, in order; the last one is
    // what the window shows.
    QList<QByteArray> contexts;
    // A context can be given to the number even without a context line of
    // its own (pjsip.conf: a line is added; sip.conf: only a line is changed).
    bool canAddContext = false;
};

PeerSections collectPeer(const ParsedBase &base, QByteArrayView number);

// The sections a number's text is made of: every section of that name but the
// reserved ones, in file order (indexes into base.sections()).
QList<qsizetype> peerSections(const ParsedBase &base, QByteArrayView number);
// The lines of a section that the number's text shows (neither blank nor
// comments).
QList<Line> shownLines(const ParsedBase &base, const Section &section);

} // namespace PeerBase
