#pragma once

#include "app/ByteBuffer.h"
#include "app/ByteSink.h"
#include "app/DisplayText.h"
#include "peers/NumberList.h"
#include "peers/PeerEdits.h"

#include <QByteArray>
#include <QString>

// Work on one number that needs a single pass over sip.conf as it is read in
// pieces, without holding the file or parsing it: what the command-line tool
// does for one number of a large base. Each gives what the parsed base's
// operation gives (collectPeer, ChangePeerContext, DeletePeer).
namespace PeerBase {

// The sections that name the number, as they stand in the file (header lines
// and all, in file order): a small file of their own that shows what the whole
// file shows of the number. *encoding: the whole file's.
bool readNumberSections(const QString &path, QByteArrayView number, QByteArray *sections,
                        DisplayText::Encoding *encoding, QString *error = nullptr);

// The file as it is read again, every line followed by CR LF, with one change
// to the number's lines; a producer for the text layer's streamed write. After
// each production, changed() says whether the number was found (nothing is to
// be written otherwise) and failed() whether the file could not be read.
class StreamedPeerEdit
{
public:
    // The first context line of the first section of the number that has one
    // in its first block becomes "context = " + context (ChangePeerContext).
    static StreamedPeerEdit contextChange(const QString &path, const QByteArray &number, const QByteArray &context);
    // Every header of the number's sections and every line shown of them goes
    // (DeletePeer); reserved sections stay.
    static StreamedPeerEdit deletion(const QString &path, const QByteArray &number);
    // The context change for every number of a list (SwitchContextByList;
    // each line trimmed of blanks at both ends, a blank one Skipped):
    // outcome() says, after a production, what became of each list line
    // (Changed, NotFound, NoContextLine, EmptyFile or Skipped).
    static StreamedPeerEdit contextSwitch(const QString &path, const NumberList &list, const QByteArray &context);
    ContextOutcome outcome(qsizetype listLine) const;

    void produce(ByteSink &sink);
    bool changed() const { return m_changed; }
    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    // What the production read of the file besides. contextChange: whether
    // a header names the number (a number without a context line), the last
    // context line of the number's sections as collectPeer shows them (its
    // old context) and the file's encoding (contextSwitch: the encoding
    // too). Each: whether the file looks
    // like PJSIP (see DialectGuess).
    bool named() const { return m_named; }
    const QByteArray &oldContext() const { return m_oldContext; }
    DisplayText::Encoding encoding() const { return m_encoding; }
    bool looksLikePjsip() const { return m_looksLikePjsip; }

private:
    enum class Kind { Context, Delete, Switch };
    StreamedPeerEdit(Kind kind, const QString &path, const QByteArray &number, const QByteArray &context);
    void line(const char *text, qsizetype size, ByteSink &sink);
    // The list's entry for a header's name, or -1 (Switch).
    qint32 listed(QByteArrayView name);

    Kind m_kind;
    QString m_path;
    QByteArray m_number;
    QByteArray m_newLine;
    QString m_error;
    bool m_changed = false;
    bool m_inSection = false; // within a section of the number that the edit works on
    bool m_firstBlock = false; // before the section's first empty line
    bool m_empty = true; // the file has no bytes
    bool m_named = false;
    bool m_inShown = false; // within a section of the number that collectPeer shows
    QByteArray m_oldContext;
    DisplayText::Encoding m_encoding = DisplayText::Encoding::Utf8;
    bool m_looksLikePjsip = false;

    // Switch: each list line's distinct number (ids), whether that number's
    // line was changed (done), and a table of the distinct numbers by name.
    NumberList m_list;
    FlatArray<qint32> m_ids;
    FlatArray<quint8> m_done; // kNamed and kChanged of each distinct number
    static constexpr quint8 kNamed = 1; // a header names it
    static constexpr quint8 kChanged = 2; // its context line was changed
    FlatArray<qint32> m_table; // list line of each distinct number, by hash; -1 where empty
    qsizetype m_nextListed = 0; // the list line a header most likely names next
    qint32 m_current = -1; // the distinct number of the section at hand
};

} // namespace PeerBase
