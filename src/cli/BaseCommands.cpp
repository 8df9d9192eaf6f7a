// The commands over the whole base: check, mass switch, export. What they
// print is put together as UTF-8 in one buffer and written at once.
#include "cli/CliCommands.h"

#include "app/ByteBuffer.h"
#include "app/TextFile.h"
#include "cli/CliOutput.h"
#include "peers/MassSwitch.h"
#include "peers/NumberTools.h"
#include "peers/PeerCheck.h"

#include <QFile>

namespace CliCommands {

using CliOutput::fail;

namespace {

void appendText(const QString &text, ByteBuffer *out)
{
    out->append(text.toUtf8());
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
    const QByteArray repaired = PeerBase::checkStateText(PeerBase::PeerCheck{0, 1, 0, 0, 0}).toUtf8();
    const QByteArray inOrder = PeerBase::checkStateText(PeerBase::PeerCheck{}).toUtf8();
    ByteBuffer rows(result.numbers.totalBytes() + 24 * result.rows.size());
    ByteBuffer details;
    for (qsizetype r = 0; r < result.rows.size(); ++r) {
        const PeerBase::PeerCheck &row = result.rows[r];
        const QByteArrayView number = result.number(row);
        DisplayText::appendAsUtf8(number, base.encoding, &rows);
        rows.append('\t');
        CliOutput::appendNumber(row.errorCount, &rows);
        rows.append('\t');
        CliOutput::appendNumber(row.emptyCount, &rows);
        rows.append('\t');
        rows.append(row.repaired() ? repaired : inOrder);
        rows.append('\n');
        if (row.repaired()) {
            details.append(QByteArrayView("\nНомер "));
            DisplayText::appendAsUtf8(number, base.encoding, &details);
            details.append('\n');
            PeerBase::appendCheckDetails(result, r, base.encoding, &details);
            details.append('\n');
        }
    }
    CliOutput::write(rows.view());
    CliOutput::write(details.view());
    QString error;
    if (result.needsWrite && !CliFiles::commit(base, result.edits, false, &error, CliFiles::Write::Always))
        return fail(PeerBase::checkWriteFailedText(base.path, error));
    return code;
}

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
    CliFiles::Base base;
    QByteArray context;
    if (!loadBase(run, &base, &code) || !contextArgument(run, base, contextText, &context, &code))
        return code;
    const PeerBase::MassSwitch result = PeerBase::SwitchContextByList(base.parsed, numbers, context);

    if (!run.dryRun) {
        ByteBuffer log(numbers.totalBytes() + 48 * numbers.size() + 1024);
        for (const QString &line : PeerBase::MassSwitchLog::opening(listPath, contextText, numbers.size())) {
            appendText(line, &log);
            log.append('\n');
        }
        // The outcome texts, made once.
        QByteArray outcomeText[4];
        for (const auto outcome : {PeerBase::ContextOutcome::Changed, PeerBase::ContextOutcome::NotFound,
                                   PeerBase::ContextOutcome::EmptyFile, PeerBase::ContextOutcome::Refused})
            outcomeText[int(outcome)] = PeerBase::contextResultText(outcome).toUtf8();
        const QByteArray prefix = PeerBase::MassSwitchLog::numberLine(QString(), PeerBase::ContextOutcome::EmptyFile).toUtf8();
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            log.append(prefix);
            DisplayText::appendAsUtf8(numbers[i], listEncoding, &log);
            log.append(outcomeText[int(result.outcomes[i])]);
            log.append('\n');
        }
        appendText(PeerBase::MassSwitchLog::closing(), &log);
        log.append('\n');
        CliOutput::write(log.view());
    }
    qsizetype missing = 0;
    qsizetype blank = 0;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        missing += result.outcomes[i] != PeerBase::ContextOutcome::Changed;
        blank += numbers[i].isEmpty();
    }

    QString error;
    if (!CliFiles::commit(base, result.edits, run.dryRun, &error))
        return fail(PeerBase::MassSwitchLog::writeFailed(base.path, error));
    if (blank > 0)
        CliOutput::message(QStringLiteral("пустых строк в списке: %1").arg(blank));
    if (missing > 0)
        return fail(QStringLiteral("не обработано номеров: %1 из %2").arg(missing).arg(numbers.size()));
    return code;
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
