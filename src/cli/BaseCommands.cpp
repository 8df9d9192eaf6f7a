// The commands over the whole base: check, mass switch, export. What they
// print is put together as UTF-8 in one buffer and written at once.
#include "cli/CliCommands.h"

#include "app/ByteBuffer.h"
#include "app/TextFile.h"
#include "cli/CliOutput.h"
#include "peers/MassSwitch.h"
#include "peers/NumberTools.h"
#include "peers/PeerCheck.h"
#include "peers/PeerStream.h"

#include <QFile>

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
        *numbers = base.parsed.numbers();
        return true;
    }
    QByteArray context;
    if (!contextArgument(run, base, run.args.value(QStringLiteral("context")), &context, code))
        return false;
    *numbers = PeerBase::FilterByContext(base.parsed, context);
    return true;
}

int check(const CliRun &run)
{
    int code = CliOutput::Success;
    CliFiles::Base base;
    if (!loadBase(run, &base, &code))
        return code;
    const PeerBase::BaseCheck result = PeerBase::CheckBase(base.parsed, base.parsed.numbers());
    if (run.dryRun) {
        if (result.needsWrite)
            CliFiles::preview(base, result.edits);
        return code;
    }

    // The rows, then what was replaced in each repaired number, as the
    // window's information box words it.
    const QByteArray repaired = PeerBase::checkStateText(PeerBase::PeerCheck{0, 1, 0}).toUtf8();
    const QByteArray inOrder = PeerBase::checkStateText(PeerBase::PeerCheck{}).toUtf8();
    {
        CliOutput::StandardOutput out;
        for (const PeerBase::PeerCheck &row : result.rows) {
            DisplayText::appendAsUtf8(result.number(row), base.encoding, out);
            out.put("\t", 1);
            CliOutput::appendNumber(row.errorCount, out);
            out.put("\t", 1);
            CliOutput::appendNumber(row.emptyCount, out);
            out.put("\t", 1);
            out.put(row.repaired() ? repaired : inOrder);
            out.put("\n", 1);
        }
        for (qsizetype r = 0; r < result.rows.size(); ++r) {
            const PeerBase::PeerCheck &row = result.rows[r];
            if (!row.repaired())
                continue;
            out.put(QByteArrayView("\nНомер "));
            DisplayText::appendAsUtf8(result.number(row), base.encoding, out);
            out.put("\n", 1);
            PeerBase::appendCheckDetails(result, r, base.encoding, out);
            out.put("\n", 1);
        }
    }
    QString error;
    if (result.needsWrite && !CliFiles::commit(base, result.edits, false, &error, CliFiles::Write::Always))
        return fail(PeerBase::checkWriteFailedText(base.path, error));
    return code;
}

namespace {

// The mass switch's log: its opening, a line per list line, its closing.
void printSwitchLog(const QString &listPath, const QString &contextText, const PeerBase::NumberList &numbers,
                    DisplayText::Encoding listEncoding,
                    const std::function<PeerBase::ContextOutcome(qsizetype)> &outcome)
{
    CliOutput::StandardOutput log;
    for (const QString &line : PeerBase::MassSwitchLog::opening(listPath, contextText, numbers.size())) {
        appendText(line, log);
        log.put("\n", 1);
    }
    // The outcome texts, made once.
    QByteArray outcomeText[4];
    for (const auto each : {PeerBase::ContextOutcome::Changed, PeerBase::ContextOutcome::NotFound,
                            PeerBase::ContextOutcome::EmptyFile, PeerBase::ContextOutcome::Refused})
        outcomeText[int(each)] = PeerBase::contextResultText(each).toUtf8();
    const QByteArray prefix =
        PeerBase::MassSwitchLog::numberLine(QString(), PeerBase::ContextOutcome::EmptyFile).toUtf8();
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        log.put(prefix);
        DisplayText::appendAsUtf8(numbers[i], listEncoding, log);
        log.put(outcomeText[int(outcome(i))]);
        log.put("\n", 1);
    }
    appendText(PeerBase::MassSwitchLog::closing(), log);
    log.put("\n", 1);
}

// What is said after the switch: blank list lines, numbers not changed.
int switchSummary(const PeerBase::NumberList &numbers, const std::function<PeerBase::ContextOutcome(qsizetype)> &outcome)
{
    qsizetype missing = 0;
    qsizetype blank = 0;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        missing += outcome(i) != PeerBase::ContextOutcome::Changed;
        blank += numbers[i].isEmpty();
    }
    if (blank > 0)
        CliOutput::message(QStringLiteral("пустых строк в списке: %1").arg(blank));
    if (missing > 0)
        return fail(QStringLiteral("не обработано номеров: %1 из %2").arg(missing).arg(numbers.size()));
    return CliOutput::Success;
}

// The switch in one pass over the file as it is read and written in pieces,
// when nothing else needs the whole file: the log is printed once the pass
// knows every outcome, before the new file takes the old one's place.
int streamSwitch(const CliRun &run, const PeerBase::NumberList &numbers, DisplayText::Encoding listEncoding,
                 const QByteArray &context)
{
    const QString &path = run.sources.sip;
    const QString listPath = run.args.arguments.value(0);
    const QString contextText = run.args.arguments.value(1);
    PeerBase::StreamedPeerEdit edit = PeerBase::StreamedPeerEdit::contextSwitch(path, numbers, context);
    const auto outcome = [&edit](qsizetype i) { return edit.outcome(i); };
    bool produced = false;
    bool printed = false;
    auto verdict = [&](QString *reason) {
        if (edit.failed()) {
            *reason = edit.error();
            return false;
        }
        printSwitchLog(listPath, contextText, numbers, listEncoding, outcome);
        printed = true;
        return edit.changed(); // no line to change: nothing is written
    };
    const DataWrite::Outcome written = DataWrite::commit(
        DataWrite::Request(path),
        [&](ByteSink &sink) {
            produced = true;
            edit.produce(sink);
        },
        verdict);
    if (!produced) {
        // The write failed before the file was read: the outcomes all the same.
        CountingSink counter;
        edit.produce(counter);
    }
    if (edit.failed())
        return fail(TextFile::cannotRead(path, edit.error()));
    if (!printed)
        printSwitchLog(listPath, contextText, numbers, listEncoding, outcome);
    if (!written.written && edit.changed())
        return fail(PeerBase::MassSwitchLog::writeFailed(path, TextFile::cannotWrite(path, written.reason)));
    return switchSummary(numbers, outcome);
}

} // namespace

int switchContext(const CliRun &run)
{
    int code = CliOutput::Success;
    const QString listPath = run.args.arguments.value(0);
    const QString contextText = run.args.arguments.value(1);
    ByteBuffer listFile;
    QString reason;
    if (!TextFile::readAll(listPath, &listFile, &reason))
        return fail(TextFile::cannotRead(listPath, reason));
    const PeerBase::NumberList numbers = PeerBase::NumberList::fromLines(listFile.view());
    // The numbers as the list file spells them, in its own encoding.
    const DisplayText::Encoding listEncoding = DisplayText::detect(listFile.view());
    listFile = ByteBuffer();

    QByteArray context;
    if (!run.dryRun && run.sources.sipMissing.isEmpty()) {
        if (!TextFile::canRead(run.sources.sip, &reason))
            return fail(TextFile::cannotRead(run.sources.sip, reason));
        if (dialplanContext(run, contextText, &context))
            return streamSwitch(run, numbers, listEncoding, context);
    }
    CliFiles::Base base;
    if (!loadBase(run, &base, &code) || !contextArgument(run, base, contextText, &context, &code))
        return code;
    const PeerBase::MassSwitch result = PeerBase::SwitchContextByList(base.parsed, numbers, context);
    const auto outcome = [&result](qsizetype i) { return result.outcomes[i]; };
    if (!run.dryRun)
        printSwitchLog(listPath, contextText, numbers, listEncoding, outcome);
    QString error;
    if (!CliFiles::commit(base, result.edits, run.dryRun, &error))
        return fail(PeerBase::MassSwitchLog::writeFailed(base.path, error));
    return switchSummary(numbers, outcome);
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
