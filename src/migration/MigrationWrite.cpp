/*
 * Commits a migration plan one file at a time through DataWrite::commit, tagging every write with
 * the same operation text and list of moved numbers. pjsip.conf goes first, then sip.conf, then
 * the dialplan. The first failure stops the chain and leaves its reason in Result::failure, so any
 * later file stays unattempted.
 */
#include "migration/MigrationWrite.h"

#include "app/TextFile.h"
#include "history/OperationText.h"

namespace MigrationWrite {

namespace {

bool commitFile(File *file, const QString &path, DataWrite::FileKind kind, DataWrite::Request request,
                const QByteArray &content, QByteArrayView previous, QString *failure)
{
    file->path = path;
    file->attempted = true;
    request.path = path;
    request.kind = kind;
    file->outcome = DataWrite::commit(request, content, &previous);
    if (file->outcome.written)
        return true;
    *failure = file->outcome.refused() ? DataWrite::refusal() + QStringLiteral(" (%1)").arg(path)
                                       : TextFile::cannotWrite(path, file->outcome.reason);
    return false;
}

} // namespace

QString operationText(const Migration::Plan &plan)
{
    QStringList names;
    for (const Migration::NumberPlan &n : plan.numbers) {
        if (n.moved())
            names.append(QString::fromUtf8(n.number));
    }
    // The count is taken before the names are cut. Seven moved numbers read as 7, followed by the
    // first five names and an ellipsis.
    const int count = int(names.size());
    if (names.size() > 5)
        names = names.mid(0, 5) << QStringLiteral("…");
    return QStringLiteral("Перенос в PJSIP: %1 %2 (%3)")
        .arg(count)
        .arg(OperationText::numbersWord(count), names.join(QStringLiteral(", ")));
}

Result write(const Migration::Plan &plan, const Paths &paths, QByteArrayView previousPjsip,
             QByteArrayView previousSip, QByteArrayView previousDialplan, const DataWrite::Request &common)
{
    Result result;
    QList<QByteArray> numbers;
    for (const Migration::NumberPlan &n : plan.numbers) {
        if (n.moved())
            numbers.append(n.number);
    }
    // When no number is moved, nothing is written and the result stays ok with every file
    // unattempted.
    if (numbers.isEmpty())
        return result;
    DataWrite::Request request = common;
    request.operation = operationText(plan);
    request.numbers = numbers;
    if (!commitFile(&result.pjsip, paths.pjsip, DataWrite::FileKind::Pjsip, request, plan.pjsip, previousPjsip,
                    &result.failure))
        return result;
    // sip.conf is written only when the plan changed it, and only after pjsip.conf was written.
    if (plan.sipChanged
        && !commitFile(&result.sip, paths.sip, DataWrite::FileKind::Sip, request, plan.sip, previousSip,
                       &result.failure))
        return result;
    // A dialplan failure is still recorded in failure, but nothing follows it, so the return value
    // is not checked.
    if (plan.dialplanChanged)
        commitFile(&result.dialplan, paths.dialplan, DataWrite::FileKind::Dialplan, request, plan.dialplan,
                   previousDialplan, &result.failure);
    return result;
}

} // namespace MigrationWrite
