#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// The places of a dialplan that name chan_sip: SIP/N in Dial and hint lines,
// SIPAddHeader, ${SIP_HEADER(...)}, ${SIPPEER(...)}, and the PJSIP text each
// becomes where one exists. What has no PJSIP form is listed with a note and
// never rewritten.
namespace DialplanRefs {

enum class Kind { Channel, Hint, AddHeader, Header, Peer, Other };

struct Ref {
    Kind kind = Kind::Channel;
    int line = 0;         // from 0, as the file counts lines (LF)
    qsizetype at = 0;     // byte offset in the file of the matched text
    QByteArray text;      // the matched text ("SIP/101", "SIP_HEADER(X-Id)")
    QByteArray number;    // the number it names; empty when none or unknown
    QByteArray replacement; // the PJSIP text; empty when it does not map
    QString note;         // why it does not map, or what to mind

    bool maps() const { return !replacement.isEmpty(); }
};

// Every reference on the lines of content (comments left out). migrated
// tells whether a number is being moved: SIP/N of other numbers (trunks,
// numbers staying on chan_sip) is not a reference. A reference whose number
// is given by a variable is listed, without a replacement.
QList<Ref> find(QByteArrayView content, const std::function<bool(QByteArrayView)> &migrated);

// content with each mapping reference replaced by its PJSIP text; every
// other byte as it was.
QByteArray rewrite(QByteArrayView content, const QList<Ref> &refs);

// The line of content with index line, without its line end.
QByteArrayView lineText(QByteArrayView content, int line);

} // namespace DialplanRefs
