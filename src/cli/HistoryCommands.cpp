// The history of the data files: the list of changes, one change's diff, and
// the undo of a change.
#include "cli/CliCommands.h"

#include "app/DataWrite.h"
#include "app/TextFile.h"
#include "cli/CliOutput.h"
#include "history/ChangeDiff.h"
#include "history/ChangeLog.h"
#include "history/HistoryPlace.h"
#include "history/HistoryRepo.h"
#include "history/UndoPlan.h"
#include "peers/SipDriver.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace CliCommands {

using CliOutput::fail;

namespace {

// Opens the change histories of the files vestaro-cli works on and answers the history and undo
// commands from them. Opened pairs a history's place with its open repository. openHistories
// builds the list of these, findChange picks the one that holds a given change id, and
// listChanges, showChange and undo run on top of both. Each command returns an exit code and
// prints errors through CliOutput::fail; the helpers pass that failure code back through their
// int* argument. Undo plans the reversal against the current local files, then writes through
// DataWrite::commit, so it is checked and recorded like any other write.
struct Opened {
    HistoryPlace::Place place;
    std::unique_ptr<HistoryRepo> repo;
};

// The histories of the files the command works on: the folder of each local
// file (one when both share it), or the exchange named in Vestaro.conf in FTP
// mode. A history not made yet is left out.
bool openHistories(const CliRun &run, std::vector<Opened> *out, int *code)
{
    // Two paths in one folder give the same source, and the check below keeps a single place for
    // them. For example, sip.conf and extensions.conf in one folder open one history, not two.
    QList<HistoryPlace::Place> places;
    for (const QString &path : {run.sources.sip, run.sources.dialplan}) {
        if (path.isEmpty())
            continue;
        const HistoryPlace::Place place = HistoryPlace::placeOfFile(path);
        if (std::none_of(places.cbegin(), places.cend(), [&](const auto &p) { return p.source == place.source; }))
            places.append(place);
    }
    // The exchange's FTP history is used only when no local file is named.
    if (places.isEmpty() && !run.sources.ftpHistory.isNull())
        places.append(run.sources.ftpHistory);
    if (places.isEmpty()) {
        *code = fail(run.sources.sipMissing);
        return false;
    }
    for (const HistoryPlace::Place &place : std::as_const(places)) {
        const QString path = HistoryPlace::repositoryPath(place);
        // A place whose repository does not exist yet is skipped without an error. The list can
        // therefore end up empty, and the commands then find nothing instead of failing.
        if (!QFileInfo::exists(path))
            continue;
        QString error;
        std::unique_ptr<HistoryRepo> repo = HistoryRepo::open(path, false, place.source, &error);
        if (!repo) {
            *code = fail(error);
            return false;
        }
        out->push_back({place, std::move(repo)});
    }
    return true;
}

QString timeText(qint64 time, int offsetMinutes)
{
    return QDateTime::fromSecsSinceEpoch(time, Qt::OffsetFromUTC, offsetMinutes * 60)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The history that holds change id, and its whole id.
bool findChange(const std::vector<Opened> &histories, const QString &id, const HistoryRepo **repo,
                QByteArray *fullId, int *code)
{
    // A reason from resolve that does not say "not found" replaces the default text, and the last
    // such reason across the histories is the one reported.
    QString error = QStringLiteral("изменение %1 не найдено в истории").arg(id);
    for (const Opened &h : histories) {
        QString reason;
        if (ChangeLog::resolve(*h.repo, id, fullId, &reason)) {
            *repo = h.repo.get();
            return true;
        }
        if (!reason.contains(QStringLiteral("не найдено")))
            error = reason;
    }
    *code = fail(error);
    return false;
}

int listChanges(const CliRun &run)
{
    int limit = 0;
    if (run.args.has(QStringLiteral("max-count"))) {
        bool ok = false;
        limit = run.args.value(QStringLiteral("max-count")).toInt(&ok);
        if (!ok || limit < 1)
            return CliOutput::usage(QStringLiteral("history: -n ждёт число больше нуля"), QStringLiteral("history"));
    }
    int code = CliOutput::Success;
    std::vector<Opened> histories;
    if (!openHistories(run, &histories, &code))
        return code;
    QList<ChangeLog::Entry> all;
    for (const Opened &h : histories) {
        QList<ChangeLog::Entry> entries;
        QString error;
        // The limit is passed to each history, so each returns at most that many entries; after
        // merging, the combined list is cut to the limit again.
        if (!ChangeLog::list(*h.repo, run.args.value(QStringLiteral("file")), limit, &entries, &error))
            return fail(error);
        all += entries;
    }
    // With more than one history the entries are merged by time, newest first. stable_sort keeps
    // the earlier order among entries with equal times; with one history its own order is kept
    // untouched.
    if (histories.size() > 1)
        std::stable_sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a.time > b.time; });
    if (limit > 0 && all.size() > limit)
        all.resize(limit);
    QString out;
    for (const ChangeLog::Entry &e : std::as_const(all)) {
        // One row per change: short id, time shown in the change's own UTC offset, operation,
        // author and file name, separated by tabs.
        out += QString::fromLatin1(ChangeLog::shortId(e.id)) + QLatin1Char('\t') + timeText(e.time, e.offsetMinutes)
            + QLatin1Char('\t') + e.operation + QLatin1Char('\t') + e.author + QLatin1Char('\t') + e.fileName
            + QLatin1Char('\n');
    }
    CliOutput::print(out);
    return code;
}

int showChange(const CliRun &run)
{
    int code = CliOutput::Success;
    std::vector<Opened> histories;
    const HistoryRepo *repo = nullptr;
    QByteArray id;
    // The change id is the second argument, after "show"; history() has already checked that there
    // are exactly two.
    if (!openHistories(run, &histories, &code) || !findChange(histories, run.args.arguments.value(1), &repo, &id, &code))
        return code;
    ChangeDiff::Change change;
    QString error;
    if (!ChangeDiff::load(*repo, id, &change, &error))
        return fail(error);
    const ChangeLog::Entry &e = change.entry;
    QString head = QStringLiteral("изменение %1\nвремя: %2\nавтор: %3\nфайл: %4\nоперация: %5\n")
                       .arg(QString::fromLatin1(e.id), timeText(e.time, e.offsetMinutes), e.author, e.fileName,
                            e.operation);
    if (!change.numbers.isEmpty())
        head += QStringLiteral("номера: %1\n").arg(QString::fromUtf8(change.numbers.join(' ')));
    head += QStringLiteral("источник: %1\n\n").arg(ChangeMessage::originText(e.origin));
    CliOutput::print(head);
    // The diff goes out as raw bytes, so the file's own encoding and line ends reach the output
    // unchanged.
    CliOutput::write(ChangeDiff::unifiedDiff(change.before, change.after, e.fileName));
    return code;
}

} // namespace

int history(const CliRun &run)
{
    const QString sub = run.args.arguments.value(0);
    if (sub.isEmpty())
        return listChanges(run);
    if (sub == QLatin1String("show") && run.args.arguments.size() == 2)
        return showChange(run);
    if (sub == QLatin1String("show"))
        return CliOutput::usage(QStringLiteral("history show: укажите одно изменение"), QStringLiteral("history"));
    return CliOutput::usage(QStringLiteral("history: неизвестная команда %1").arg(sub), QStringLiteral("history"));
}

int undo(const CliRun &run)
{
    // With neither file named, undo stops before opening any history, because the plan is made
    // against local files.
    if (run.sources.sip.isEmpty() && run.sources.dialplan.isEmpty())
        return fail(run.sources.sipMissing);
    int code = CliOutput::Success;
    std::vector<Opened> histories;
    const HistoryRepo *repo = nullptr;
    QByteArray id;
    if (!openHistories(run, &histories, &code) || !findChange(histories, run.args.arguments.value(0), &repo, &id, &code))
        return code;
    UndoPlan plan;
    QString refusal;
    // make refuses with its reason, for example when later changes touched the same lines. Only
    // the sip and dialplan paths are offered as the files it may restore.
    if (!UndoPlan::make(*repo, id, {run.sources.sip, run.sources.dialplan}, &plan, &refusal))
        return fail(refusal);
    const QString fileName = plan.change.entry.fileName;
    if (run.dryRun) {
        CliOutput::write(ChangeDiff::unifiedDiff(plan.current, plan.content, fileName));
        return code;
    }
    // A plan for the dialplan path is written as a dialplan; any other path is taken as the number
    // base of the current driver.
    DataWrite::Request request(plan.path, plan.path == run.sources.dialplan ? DataWrite::FileKind::Dialplan
                                                                            : SipDrivers::fileKind(run.sources.driver));
    request.operation = plan.operation;
    request.numbers = plan.numbers;
    const DataWrite::Outcome outcome = DataWrite::commit(request, plan.content);
    // The errors that refused the undo, or the warnings it was written with,
    // as the other writes say them.
    for (const ConfigCheck::Finding &f : outcome.refused() ? outcome.newErrors : outcome.newWarnings)
        CliOutput::message(ConfigCheck::formatLine(f, plan.path));
    // The findings are printed first, so a refused write shows its errors before the final
    // message.
    if (!outcome.written)
        return fail(TextFile::cannotWrite(plan.path, outcome.reason));
    return code;
}

} // namespace CliCommands
