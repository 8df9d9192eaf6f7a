// The commands over the whole base: check, mass switch, export. What they
// print is put together as UTF-8 in one buffer and written at once.
#include "cli/CliCommands.h"

#include "app/ByteBuffer.h"
#include "app/TextFile.h"
#include "cli/CliOutput.h"
#include "history/OperationText.h"
#include "peers/MassSwitch.h"
#include "peers/NumberTools.h"
#include "peers/PeerCheck.h"
#include "peers/PeerStream.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace CliCommands {

using CliOutput::fail;

namespace {

void appendText(const QString &text, ByteSink &out)
{
    out.put(text.toUtf8());
}

} // namespace

bool listedNumbers(const CliRun &run, const CliFiles::Base &base, PeerBase::NumberList *numbers, int *code)
{
    if (!run.args.has(QStringLiteral("context"))) {
        *numbers = base.numbers.numbers();
        return true;
    }
    QByteArray context;
    if (!contextArgument(run, base, run.args.value(QStringLiteral("context")), &context, code))
        return false;
    *numbers = PeerBase::FilterByContext(base.numbers, context);
    return true;
}

int check(const CliRun &run)
{
    int code = CliOutput::Success;
    CliFiles::Base base;
    if (!loadBase(run, &base, &code))
        return code;
    // pjsip.conf's check looks the contexts up where the dialplan is given and
    // holds them all (sip.conf's leaves them alone).
    PeerBase::CheckOptions options;
    if (base.driver == SipDriver::Pjsip && run.sources.dialplanMissing.isEmpty()) {
        CliFiles::Dialplan dialplan;
        QString ignored;
        if (CliFiles::readDialplan(run.sources.dialplan, &dialplan, &ignored) && dialplan.contents.complete)
            options.contexts = dialplan.contents.contexts;
    }
    const std::shared_ptr<const PeerBase::CheckReport> report =
        PeerBase::CheckBase(base.numbers, base.numbers.numbers(), options);
    const PeerBase::CheckReport &result = *report;
    if (run.dryRun) {
        if (result.needsWrite())
            CliFiles::preview(base, result.edits());
        return code;
    }

    // The rows, then what was replaced in each repaired number, as the
    // window's information box words it.
    {
        CliOutput::StandardOutput out;
        // What is wrong with the file as a whole comes first, one line each.
        for (const QString &finding : result.fileFindings())
            appendText(finding + QLatin1Char('\n'), out);
        // The states are few: each is converted once, not for each of many
        // rows, and found again by a plain compare (no hashing of a text per row).
        QList<std::pair<QString, QByteArray>> states;
        for (qsizetype r = 0; r < result.rowCount(); ++r) {
            DisplayText::appendAsUtf8(result.number(r), base.encoding, out);
            out.put("\t", 1);
            CliOutput::appendNumber(result.errorCount(r), out);
            out.put("\t", 1);
            CliOutput::appendNumber(result.emptyCount(r), out);
            out.put("\t", 1);
            const QString state = result.stateText(r);
            auto known = std::find_if(states.cbegin(), states.cend(),
                                      [&state](const std::pair<QString, QByteArray> &s) { return s.first == state; });
            if (known == states.cend()) {
                states.append({state, state.toUtf8()});
                known = states.cend() - 1;
            }
            out.put(known->second);
            out.put("\n", 1);
        }
        for (qsizetype r = 0; r < result.rowCount(); ++r) {
            if (!result.repaired(r))
                continue;
            out.put(QByteArrayView("\nНомер "));
            DisplayText::appendAsUtf8(result.number(r), base.encoding, out);
            out.put("\n", 1);
            result.appendDetails(r, base.encoding, out);
            out.put("\n", 1);
        }
    }
    QList<QByteArray> repairedNumbers;
    for (qsizetype r = 0; r < result.rowCount(); ++r) {
        if (result.repaired(r))
            repairedNumbers.append(result.number(r).toByteArray());
    }
    QString error;
    if (result.needsWrite()
        && !CliFiles::commit(base, result.edits(),
                             CliFiles::change(OperationText::check(repairedNumbers.size()), repairedNumbers), false,
                             &error, CliFiles::Write::Always))
        return fail(PeerBase::checkWriteFailedText(base.path, error));
    return code;
}

namespace {

// The mass switch's log: its opening, a line per number (blank list lines
// have none), its closing or why the file stayed as it was.
void printSwitchLog(const QString &listPath, const QString &contextText, const PeerBase::NumberList &numbers,
                    DisplayText::Encoding listEncoding, const QList<PeerBase::ContextOutcome> &outcomes, bool saved,
                    const QString &failure)
{
    CliOutput::StandardOutput log;
    for (const QString &line : PeerBase::MassSwitchLog::opening(listPath, contextText, numbers.size())) {
        appendText(line, log);
        log.put("\n", 1);
    }
    // The texts after the number, made once for each outcome.
    constexpr int kOutcomes = int(PeerBase::ContextOutcome::Skipped) + 1;
    QByteArray outcomeText[kOutcomes];
    for (int o = 0; o < kOutcomes; ++o) {
        const QString line = PeerBase::MassSwitchLog::numberLine(QString(), PeerBase::ContextOutcome(o), saved);
        outcomeText[o] = line.sliced(line.indexOf(QLatin1Char(':')) + 2).toUtf8();
    }
    const QByteArray prefix = QByteArrayLiteral("Номер: ");
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (outcomes[i] == PeerBase::ContextOutcome::Skipped)
            continue;
        log.put(prefix);
        DisplayText::appendAsUtf8(numbers[i].trimmed(), listEncoding, log);
        log.put(outcomeText[int(outcomes[i])]);
        log.put("\n", 1);
    }
    appendText(saved ? PeerBase::MassSwitchLog::closing() : failure, log);
    log.put("\n", 1);
}

// The numbers of the list lines whose context was changed, trimmed, in the
// list's order (a repeated number as often as it is listed).
QList<QByteArray> changedNumbers(const PeerBase::NumberList &numbers, const QList<PeerBase::ContextOutcome> &outcomes)
{
    QList<QByteArray> changed;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (outcomes[i] == PeerBase::ContextOutcome::Changed)
            changed.append(numbers[i].trimmed().toByteArray());
    }
    return changed;
}

// What every switch says once the base was written (saved) or not: the log,
// then the blank list lines and the numbers not switched.
int switchSaid(const CliRun &run, const QString &listPath, const QString &contextText,
               const PeerBase::NumberList &numbers, DisplayText::Encoding listEncoding,
               const QList<PeerBase::ContextOutcome> &outcomes, bool saved, const QString &failure)
{
    if (!run.dryRun)
        printSwitchLog(listPath, contextText, numbers, listEncoding, outcomes, saved, failure);
    if (!saved)
        return fail(failure);
    qsizetype missing = 0;
    qsizetype blank = 0;
    for (const PeerBase::ContextOutcome outcome : outcomes) {
        blank += outcome == PeerBase::ContextOutcome::Skipped;
        missing += outcome != PeerBase::ContextOutcome::Changed && outcome != PeerBase::ContextOutcome::Skipped;
    }
    if (blank > 0)
        CliOutput::message(QStringLiteral("пустых строк в списке: %1").arg(blank));
    if (missing > 0)
        return fail(QStringLiteral("не обработано номеров: %1 из %2").arg(missing).arg(numbers.size()));
    return CliOutput::Success;
}

// The switch in one pass over sip.conf, read and written in pieces: what the
// parsed base's switch says and writes, without parsing the base.
int streamedSwitch(const CliRun &run, const QString &listPath, const QString &contextText,
                   const PeerBase::NumberList &numbers, DisplayText::Encoding listEncoding, const QByteArray &context)
{
    const QString &path = run.sources.sip;
    QString reason;
    if (!TextFile::canRead(path, &reason))
        return fail(TextFile::cannotRead(path, reason));
    PeerBase::StreamedPeerEdit edit = PeerBase::StreamedPeerEdit::contextSwitch(path, numbers, context);
    auto outcomes = [&edit, &numbers] {
        QList<PeerBase::ContextOutcome> list;
        list.reserve(numbers.size());
        for (qsizetype i = 0; i < numbers.size(); ++i)
            list.append(edit.outcome(i));
        return list;
    };
    DataWrite::Request change;
    change.describe = [&](DataWrite::Request *request) {
        request->numbers = changedNumbers(numbers, outcomes());
        request->operation = OperationText::massSwitch(request->numbers.size(), context, edit.encoding());
    };
    const DataWrite::Outcome outcome = commitStreamed(run, edit, change);
    if (edit.failed())
        return fail(TextFile::cannotRead(path, edit.error()));
    if (edit.looksLikePjsip())
        CliFiles::sayLooksLike(path, SipDriver::Pjsip);
    CliFiles::sayFindings(outcome, path);
    // Nothing to change writes nothing, as when the base is parsed first.
    const bool saved = !edit.changed() || outcome.written;
    const QString failure =
        saved ? QString() : PeerBase::MassSwitchLog::writeFailed(path, TextFile::cannotWrite(path, outcome.reason));
    return switchSaid(run, listPath, contextText, numbers, listEncoding, outcomes(), saved, failure);
}

} // namespace

int switchContext(const CliRun &run)
{
    int code = CliOutput::Success;
    const QString listPath = run.args.arguments.value(0);
    const QString contextText = run.args.arguments.value(1);
    ByteBuffer listFile;
    QString reason;
    qsizetype textStart = 0;
    if (!TextFile::readAll(listPath, &listFile, &reason) || !TextFile::textStart(listFile.view(), &textStart, &reason))
        return fail(TextFile::cannotRead(listPath, reason));
    const QByteArrayView listText = listFile.view().sliced(textStart);
    const PeerBase::NumberList numbers = PeerBase::NumberList::fromLines(listText);
    // The numbers as the list file spells them, in its own encoding.
    const DisplayText::Encoding listEncoding = DisplayText::detect(listText);
    listFile = ByteBuffer();

    QByteArray context;
    if (!run.dryRun && run.sources.sipMissing.isEmpty() && run.sources.driver == SipDriver::ChanSip
        && dialplanContext(run, contextText, &context))
        return streamedSwitch(run, listPath, contextText, numbers, listEncoding, context);
    CliFiles::Base base;
    if (!loadBase(run, &base, &code) || !contextArgument(run, base, contextText, &context, &code))
        return code;
    const PeerBase::MassSwitch result = PeerBase::SwitchContextByList(base.numbers, numbers, context);

    // Written before the numbers are logged, so that their lines say whether
    // the change was stored.
    const QList<QByteArray> changed = changedNumbers(numbers, result.outcomes);
    QString error;
    const bool saved = CliFiles::commit(
        base, result.edits, CliFiles::change(OperationText::massSwitch(changed.size(), context, base.encoding), changed),
        run.dryRun, &error);
    const QString failure = saved ? QString() : PeerBase::MassSwitchLog::writeFailed(base.path, error);
    return switchSaid(run, listPath, contextText, numbers, listEncoding, result.outcomes, saved, failure);
}

int exportList(const CliRun &run)
{
    int code = CliOutput::Success;
    CliFiles::Base base;
    PeerBase::NumberList numbers;
    if (!loadBase(run, &base, &code) || !listedNumbers(run, base, &numbers, &code))
        return code;
    const QString path = run.args.arguments.value(0);
    QString error;
    if (run.dryRun) {
        // The file as it is (none: no lines), all of its lines replaced.
        CliFiles::Base old;
        old.path = path;
        QByteArray content;
        if (TextFile::isExistingFile(path) && !TextFile::readAll(path, &content, &error))
            return fail(TextFile::cannotRead(path, error));
        old.parsed = PeerBase::ParsedBase(content);
        CliFiles::preview(old, {{0, old.parsed.lineCount(), numbers.toList()}});
        return code;
    }
    if (!TextFile::writeAll(path, [&numbers](ByteSink &sink) { PeerBase::exportNumberList(numbers, sink); }, &error))
        return fail(TextFile::cannotWrite(path, error));
    return code;
}

} // namespace CliCommands
