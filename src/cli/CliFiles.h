#pragma once

#include "app/DataWrite.h"
#include "app/DisplayText.h"
#include "history/HistoryPlace.h"
#include "dialplan/DialplanFile.h"
#include "peers/NumberBase.h"
#include "peers/ParsedBase.h"
#include "peers/SipDriver.h"

#include <QString>

struct CliArgs;

// Which files vestaro-cli works on, reading them, and writing sip.conf (or,
// with --dry-run, showing what the write would change).
namespace CliFiles {

// The paths given by --sip (a chan_sip base), --pjsip (a PJSIP base) and
// --dialplan; a path not given comes from the local-mode settings of
// Vestaro.conf in the current folder, and without --sip or --pjsip the driver
// from its sip_driver key (chan_sip when missing). A file that neither names
// is empty, with the reason in the matching *Missing text.
struct Sources {
    QString sip;
    QString dialplan;
    SipDriver driver = SipDriver::ChanSip;
    QString sipMissing;
    QString dialplanMissing;
    // In FTP mode: the exchange of Vestaro.conf, whose history the history
    // commands read.
    HistoryPlace::Place ftpHistory;
};
// False when Vestaro.conf exists but cannot be read, or the line names both
// drivers' files.
bool findSources(const CliArgs &args, Sources *sources, QString *error);

struct Base {
    QString path;
    SipDriver driver = SipDriver::ChanSip;
    PeerBase::ParsedBase parsed;
    // The same bytes read as the driver's number base (what the operations take).
    PeerBase::NumberBase numbers;
    DisplayText::Encoding encoding = DisplayText::Encoding::Utf8;
};
// Reads the number base; says on standard error when the file plainly is the
// other driver's.
bool readBase(const QString &path, SipDriver driver, Base *base, QString *error);
// What readBase says of a file that plainly is the other driver's.
void sayLooksLike(const QString &path, SipDriver other);

struct Dialplan {
    QString path;
    DialplanFile::Contents contents;
};
bool readDialplan(const QString &path, Dialplan *dialplan, QString *error);

// Writes the base with the edits applied, through the one entry point of
// data-file writes, which records it in the history as `change` says (its
// operation and numbers); nothing when there are no edits, unless when is
// Always (a rewrite that only turns the line ends into CR LF). With dryRun
// nothing is written: the change is printed by preview().
enum class Write { IfEdited, Always };
bool commit(const Base &base, const PeerBase::LineEdits &edits, DataWrite::Request change, bool dryRun,
            QString *error, Write when = Write::IfEdited);
// What the check of a write found that the file did not have, one line each
// on standard error: the errors that refused it, or the warnings it was
// written with.
void sayFindings(const DataWrite::Outcome &outcome, const QString &path);
// What a write records in the history: its operation and the numbers it touched.
DataWrite::Request change(const QString &operation, const QList<QByteArray> &numbers);

// The change as a unified diff, after a note when the write would also turn
// the file's line ends into CR LF.
void preview(const Base &base, const PeerBase::LineEdits &edits);

// Text given on the command line as bytes of the file's encoding; false with
// the program's refusal text when a character cannot be written in it.
bool encodeArgument(const QString &text, const Base &base, QByteArray *out, QString *error);

} // namespace CliFiles
