/*
 * Carries chan_sip numbers over into a PJSIP file for the migrate command. It checks the arguments
 * and reads the sip base, the target file (empty when it does not exist yet) and the dialplan.
 * Migration::plan then builds the whole result in memory, and what did not carry over is reported
 * on stderr. Finally the command either prints diffs with --dry-run or hands all three files to
 * MigrationWrite::write.
 */
#include "cli/CliCommands.h"
#include "cli/CliOutput.h"

#include "app/TextFile.h"
#include "history/ChangeDiff.h"
#include "migration/Migration.h"
#include "migration/MigrationWrite.h"

#include <QFile>

namespace CliCommands {

namespace {

// The report: one line per key not carried over, NUMBER<TAB>KEY<TAB>NOTE.
void sayReport(const Migration::Plan &plan)
{
    for (const Migration::ReportLine &line : plan.report())
        CliOutput::message(QStringLiteral("%1\t%2\t%3")
                               .arg(QString::fromUtf8(line.number), QString::fromUtf8(line.key), line.note));
    for (const Migration::NumberPlan &n : plan.numbers) {
        for (const QString &conflict : n.conflicts)
            CliOutput::message(QStringLiteral("%1\tконфликт\tне перенесён: в файле PJSIP уже есть %2")
                                   .arg(QString::fromUtf8(n.number), conflict));
    }
    for (const DialplanRefs::Ref &ref : plan.dialplanRefs) {
        if (!ref.maps())
            CliOutput::message(QStringLiteral("%1\tплан набора, строка %2\t%3: %4")
                                   .arg(QString::fromUtf8(ref.number))
                                   .arg(ref.line + 1)
                                   .arg(QString::fromUtf8(ref.text), ref.note));
    }
}

void diff(QByteArrayView before, const QByteArray &after, const QString &path)
{
    CliOutput::write(ChangeDiff::unifiedDiff(before.toByteArray(), after, path));
}

} // namespace

int migrate(const CliRun &run)
{
    int code = CliOutput::Success;
    const QString target = run.args.value(QStringLiteral("to"));
    if (target.isEmpty())
        return CliOutput::usage(QStringLiteral("migrate: не указан файл PJSIP (--to ФАЙЛ)"), QStringLiteral("migrate"));
    const bool all = run.args.has(QStringLiteral("all"));
    // Exactly one of --all and a list of numbers must be given; having both, or neither, is a
    // usage error.
    if (all == !run.args.arguments.isEmpty())
        return CliOutput::usage(all ? QStringLiteral("migrate: --all и номера вместе")
                                    : QStringLiteral("migrate: укажите номера или --all"),
                                QStringLiteral("migrate"));
    // The numbers move out of sip.conf: a PJSIP base is the target, never the source.
    if (run.sources.driver == SipDriver::Pjsip)
        return CliOutput::fail(QStringLiteral("migrate: номера переносятся из sip.conf: укажите его через --sip "
                                              "(файл PJSIP — через --to)"));
    CliFiles::Base base;
    if (!loadBase(run, &base, &code))
        return code;
    QByteArray pjsip;
    QString error;
    // A missing target is left empty so that the plan creates it; only a target that exists but
    // cannot be read stops the run.
    if (TextFile::isExistingFile(target) && !TextFile::readAll(target, &pjsip, &error))
        return CliOutput::fail(TextFile::cannotRead(target, error));
    const bool rewrite = run.args.has(QStringLiteral("dialplan-rewrite"));
    QByteArray dialplan;
    if (run.sources.dialplanMissing.isEmpty()) {
        // Without --dialplan-rewrite, a dialplan that cannot be read is treated as empty instead
        // of as an error.
        if (!TextFile::readAll(run.sources.dialplan, &dialplan, &error) && rewrite)
            return CliOutput::fail(TextFile::cannotRead(run.sources.dialplan, error));
    } else if (rewrite) {
        return CliOutput::fail(run.sources.dialplanMissing);
    }

    Migration::Options options;
    for (const QString &number : run.args.arguments)
        options.numbers.append(numberArgument(base, number));
    options.remove = run.args.has(QStringLiteral("remove"));
    options.rewriteDialplan = rewrite;
    const Migration::Plan plan = Migration::plan(base.parsed, pjsip, dialplan, options);
    // Each number not in the base is named and sets exit code 1, but the other numbers are still
    // carried over.
    for (const QString &missing : plan.notFound) {
        numberMissing(missing);
        code = CliOutput::Failure;
    }
    sayReport(plan);
    // Any number that was planned but not moved, such as one in conflict, also makes the exit code
    // 1, while the rest are still written.
    if (plan.movedCount() < plan.numbers.size())
        code = CliOutput::Failure;
    // When nothing was moved, no file is touched, and a dry run prints no diff.
    if (plan.movedCount() == 0)
        return code;
    if (run.dryRun) {
        diff(pjsip, plan.pjsip, target);
        // The sip and dialplan diffs appear only when the plan changed those files.
        if (plan.sipChanged)
            diff(base.parsed.data(), plan.sip, base.path);
        if (plan.dialplanChanged)
            diff(dialplan, plan.dialplan, run.sources.dialplan);
        return code;
    }
    const MigrationWrite::Result written = MigrationWrite::write(
        plan, {target, base.path, run.sources.dialplan}, pjsip, base.parsed.data(), dialplan);
    // Findings are printed for every file the write attempted, including files written before a
    // failure, and only then is the failure itself reported.
    for (const MigrationWrite::File *file : {&written.pjsip, &written.sip, &written.dialplan}) {
        if (file->attempted)
            CliFiles::sayFindings(file->outcome, file->path);
    }
    if (!written.ok())
        return CliOutput::fail(written.failure);
    return code;
}

} // namespace CliCommands
