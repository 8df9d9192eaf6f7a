#include "peers/MassSwitch.h"

#include "app/TextFile.h"

#include <algorithm>

namespace PeerBase {

MassSwitch SwitchContextByList(const ParsedBase &base, const QList<QByteArray> &numbers, const QByteArray &context,
                               const Progress &progress)
{
    // A changed line stays the first context line of its block, so each
    // number finds on the unchanged base the line it would find in the file
    // rewritten for the numbers before it; a repeated number changes the same
    // line to the same text.
    MassSwitch result;
    result.outcomes.reserve(numbers.size());
    QList<LineEdit> changes;
    for (qsizetype p = 0; p < numbers.size(); ++p) {
        ContextChange change = ChangePeerContext(base, numbers[p], context);
        result.outcomes.append(change.outcome);
        changes.append(change.edits);
        if (progress && (p + 1) % kProgressStep == 0)
            progress(p + 1);
    }
    std::stable_sort(changes.begin(), changes.end(),
                     [](const LineEdit &a, const LineEdit &b) { return a.first < b.first; });
    for (LineEdit &edit : changes) {
        if (!result.edits.isEmpty() && result.edits.last().first == edit.first)
            result.edits.last() = std::move(edit);
        else
            result.edits.append(std::move(edit));
    }
    if (progress)
        progress(numbers.size());
    return result;
}

namespace MassSwitchLog {

QStringList opening(const QString &listPath, const QString &context, qsizetype count)
{
    return {QStringLiteral("Загружен файл списка: ") + listPath, QStringLiteral("Замена контекста: ") + context,
            QStringLiteral("Колличество записей на обработку: ") + QString::number(count),
            QStringLiteral("Идет обработка...")};
}

QString numberLine(const QString &number, ContextOutcome outcome)
{
    return QStringLiteral("Номер: ") + number + contextResultText(outcome);
}

QString closing()
{
    return QStringLiteral("Все номера из списка обработанны!");
}

QString writeFailed(const QString &fileName, const QString &reason)
{
    return TextFile::cannotWrite(fileName, reason)
        + QStringLiteral(". Контексты не изменены: файл остался прежним.");
}

} // namespace MassSwitchLog

} // namespace PeerBase
