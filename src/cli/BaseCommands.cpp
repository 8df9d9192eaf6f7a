// The commands over the whole base: check, mass switch, export.
#include "cli/CliCommands.h"

#include "app/TextFile.h"
#include "cli/CliOutput.h"
#include "history/OperationText.h"
#include "peers/MassSwitch.h"
#include "peers/NumberTools.h"
#include "peers/PeerCheck.h"

#include <QFile>

namespace CliCommands {

using CliOutput::fail;

bool listedNumbers(const CliRun &run, const CliFiles::Base &base, QList<QByteArray> *numbers, int *code)
{
    *numbers = base.parsed.numbers();
    if (!run.args.has(QStringLiteral("context")))
        return true;
    QByteArray context;
    if (!contextArgument(run, base, run.args.value(QStringLiteral("context")), &context, code))
        return false;
    *numbers = PeerBase::FilterByContext(base.parsed, *numbers, context);
    return true;
}

int check(const CliRun &run)
{
    int code = CliOutput::Success;
    CliFiles::Base base;
    if (!loadBase(run, &base, &code))
        return code;
    const PeerBase::BaseCheck result = PeerBase::CheckBase(base.parsed, base.parsed.numbers());

    // The rows, then what was replaced in each repaired number, as the
    // window's information box words it.
    QString rows;
    QString details;
    for (const PeerBase::PeerCheck &row : result.rows) {
        const QString number = DisplayText::decode(row.number, base.encoding);
        rows += number + QLatin1Char('\t') + QString::number(row.errorCount) + QLatin1Char('\t')
            + QString::number(row.emptyCount) + QLatin1Char('\t') + PeerBase::checkStateText(row) + QLatin1Char('\n');
        if (row.repaired())
            details += QLatin1Char('\n') + QStringLiteral("Номер ") + number + QLatin1Char('\n')
                + PeerBase::checkDetails(row, base.encoding) + QLatin1Char('\n');
    }
    if (run.dryRun) {
        if (result.needsWrite)
            CliFiles::preview(base, result.edits);
        return code;
    }
    CliOutput::print(rows + details);
    QList<QByteArray> repaired;
    for (const PeerBase::PeerCheck &row : result.rows) {
        if (row.repaired())
            repaired.append(row.number);
    }
    QString error;
    if (result.needsWrite
        && !CliFiles::commit(base, result.edits, CliFiles::change(OperationText::check(repaired.size()), repaired),
                             false, &error, CliFiles::Write::Always))
        return fail(PeerBase::checkWriteFailedText(base.path, error));
    return code;
}

int switchContext(const CliRun &run)
{
    int code = CliOutput::Success;
    const QString listPath = run.args.arguments.value(0);
    const QString contextText = run.args.arguments.value(1);
    QList<QByteArray> numbers;
    QString reason;
    if (!TextFile::readLines(listPath, &numbers, &reason))
        return fail(TextFile::cannotRead(listPath, reason));
    CliFiles::Base base;
    QByteArray context;
    if (!loadBase(run, &base, &code) || !contextArgument(run, base, contextText, &context, &code))
        return code;
    const PeerBase::MassSwitch result = PeerBase::SwitchContextByList(base.parsed, numbers, context);

    // The numbers as the list file spells them, in its own encoding.
    const DisplayText::Encoding listEncoding = DisplayText::detect(numbers);
    QStringList log = PeerBase::MassSwitchLog::opening(listPath, contextText, numbers.size());
    qsizetype missing = 0;
    qsizetype blank = 0;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const PeerBase::ContextOutcome outcome = result.outcomes[i];
        log.append(PeerBase::MassSwitchLog::numberLine(DisplayText::decode(numbers[i], listEncoding), outcome));
        missing += outcome != PeerBase::ContextOutcome::Changed;
        blank += numbers[i].isEmpty();
    }
    log.append(PeerBase::MassSwitchLog::closing());
    if (!run.dryRun)
        CliOutput::print(log.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    QList<QByteArray> changed;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (result.outcomes[i] == PeerBase::ContextOutcome::Changed)
            changed.append(numbers[i]);
    }
    QString error;
    if (!CliFiles::commit(base, result.edits,
                          CliFiles::change(OperationText::massSwitch(changed.size(), context, base.encoding), changed),
                          run.dryRun, &error))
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
    QList<QByteArray> numbers;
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
        CliFiles::preview(old, {{0, old.parsed.lineCount(), numbers}});
        return code;
    }
    if (!TextFile::writeAll(path, PeerBase::exportNumberList(numbers), &error))
        return fail(TextFile::cannotWrite(path, error));
    return code;
}

} // namespace CliCommands
