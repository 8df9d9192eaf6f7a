#pragma once

#include "app/ByteSink.h"
#include "history/HistoryPlace.h"
#include "validation/ConfigCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The one way a data file (the number base, the dialplan) is written, by the
// window and by the command-line tool alike. Every such write passes through
// commit(), so whatever has to happen around a write of the exchange's files
// happens for all of them in one place:
//   1. the new content is checked as Asterisk would read it; errors the old
//      content did not have refuse the write (the file stays as it was);
//   2. the text layer writes it (atomic, keeping the file's owner, mode and
//      links);
//   3. the history of the file's exchange records the change (a history that
//      cannot be kept never stops the write);
//   4. the outcome says what happened, with the new errors or the warnings.
namespace DataWrite {

using FileKind = ConfigCheck::Kind;
enum class Origin { Window, Tool };

struct Request {
    // From a path alone: a write of the number base by this process, with
    // nothing said about the operation.
    Request(QString filePath = {}, FileKind fileKind = FileKind::Sip) // NOLINT: a path reads as a request
        : path(std::move(filePath))
        , kind(fileKind)
    {
    }

    QString path;
    FileKind kind;
    Origin origin = defaultOrigin();
    // What the write does, for a person reading the record of changes
    // ("Номер 101: контекст office → sales"); empty when the caller has none.
    QString operation;
    // The numbers the write touched, in the order the operation met them.
    QList<QByteArray> numbers;
    // A streamed write whose operation and numbers are known only once the
    // content was produced sets them here, when the history is about to
    // record the write.
    std::function<void(Request *request)> describe;
    // The exchange whose history records the write: its FTP host and port
    // for a working copy in FTP mode; null for a local file, whose folder
    // names it.
    HistoryPlace::Place history;

    static Origin defaultOrigin();
};

struct Outcome {
    bool written = false;
    // Why nothing was written: the text layer's short reason ("нет доступа",
    // ...), or refusal() when the check refused the content.
    QString reason;
    // The errors the new content would bring (the write was refused).
    QList<ConfigCheck::Finding> newErrors;
    // The warnings of the new content, and those of them the old content did
    // not have.
    QList<ConfigCheck::Finding> warnings;
    QList<ConfigCheck::Finding> newWarnings;
    // The file was written but its history could not be kept, and this is
    // the first time in the run for its exchange: why. (Also handed to the
    // history listener.)
    QString historyProblem;
    // The recorded change, 40 hexadecimal digits; empty when none was made.
    QByteArray changeId;

    bool refused() const { return !newErrors.isEmpty(); }
};

// Writes content as the file's new bytes, after checking it, and records the
// write in the history of the file's exchange (a refused write leaves no
// trace there). previous: the file's content as the caller read it, when it
// has it (the check then does not read the file again).
Outcome commit(const Request &request, const QByteArray &content, const QByteArrayView *previous = nullptr);
// The same, the content streamed from a producer (see TextFile::writeAll):
// each call of produce hands the whole content to the sink, in order, once.
// The check sees every piece on its way to the file and gives its verdict
// before the file changes. verdict: the caller's own word on the content once
// it is produced (see TextFile::Verdict), asked before the check's.
Outcome commit(const Request &request, const Producer &produce, const QByteArrayView *previous = nullptr,
               const std::function<bool(QString *)> &verdict = {});

// The check's verdict on the report of a new content (the old content's
// report compared with it), and the keeping of a written content's report.
Outcome verdict(const Request &request, const ConfigCheck::Report &report, const QByteArrayView *previous = nullptr);
void written(const Request &request, const ConfigCheck::Report &report);

// "Изменение не записано: файл стал бы недопустим для Asterisk".
QString refusal();
// The errors of a refused write, one "строка N: text" a line (the first
// limit of them, then how many more).
QString refusalDetails(const Outcome &outcome, int limit = 20);
// For the status bar: "Новых предупреждений проверки: N", or
// "Предупреждений проверки: N", or empty when there are none.
QString warningSummary(const Outcome &outcome);

// How the check of a write reads what the file refers to: by default the
// files #include names are read from the file's folder and the numbers'
// contexts are not looked up. The window sets its own (FTP mode: the included
// files are on the exchange; the dialplan's contexts).
using CheckOptions = std::function<ConfigCheck::Options(const Request &request)>;
void setCheckOptions(CheckOptions options);
ConfigCheck::Options checkOptions(const Request &request);

// The report of a data file as it is on disk (read and checked unless the
// report of its last check still stands); false when it cannot be read.
bool checkFile(const Request &request, ConfigCheck::Report *report, QString *error = nullptr);
// The contexts of the dialplan at path, for the numbers' contexts; unset
// when it cannot be read.
std::optional<ConfigCheck::Contexts> dialplanContexts(const QString &path);

// Who is told, once per run and exchange, that the history is not being kept
// (the window shows a box, the tool a line on standard error). Called on the
// thread that wrote.
void setHistoryListener(std::function<void(const QString &problem)> listener);

// Who is told of every data file this process wrote (the window marks the
// file as not yet applied on the exchange). Called on the thread that wrote.
void setWriteListener(std::function<void(const Request &request)> listener);

// Which program this process is; requests made here carry it unless they say
// otherwise. The command-line tool sets Tool once at its start.
void setDefaultOrigin(Origin origin);

} // namespace DataWrite
