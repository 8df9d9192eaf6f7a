/*
 * Rewrites the context line for many numbers at once. SwitchContextByList looks up each listed
 * number on the unchanged base, records an outcome for it, and turns each distinct context line
 * found into one replacement edit. MassSwitchLog formats the log: opening lines, one line per
 * non-skipped number, and closing and write-failure texts. NumberLines gives those per-number
 * lines by row and finds the longest one without building them all.
 */
#include "peers/MassSwitch.h"

#include "app/TextFile.h"

#include <algorithm>

namespace PeerBase {

// A changed line stays the first context line of its block, so each number
// finds on the unchanged base the line it would find in the file rewritten for
// the numbers before it; a repeated number changes the same line to the same
// text.
MassSwitch SwitchContextByList(const ParsedBase &base, const NumberList &numbers, const QByteArray &context,
                               const Progress &progress)
{
    MassSwitch result;
    result.outcomes.reserve(numbers.size());
    // When EmptyFile or Refused is set here, every non-blank number gets it without being looked
    // up.
    ContextOutcome fixed = ContextOutcome::Changed; // the outcome every number gets, if any
    if (base.lineCount() == 0)
        fixed = ContextOutcome::EmptyFile;
    else if (holdsLineBreak(context))
        fixed = ContextOutcome::Refused;
    QList<NotedLine> changed;
    if (fixed == ContextOutcome::Changed)
        changed.reserve(numbers.size());
    SectionFinder finder(base);
    for (qsizetype p = 0; p < numbers.size(); ++p) {
        ContextOutcome outcome = fixed;
        // Blank numbers are Skipped, whatever fixed is.
        const QByteArrayView number = QByteArrayView(numbers[p]).trimmed();
        if (number.isEmpty()) {
            outcome = ContextOutcome::Skipped;
        } else if (fixed == ContextOutcome::Changed) {
            const NotedLine line = firstContextLine(base, finder.first(number));
            if (line.isValid())
                changed.append(line);
            else
                outcome = missingContextOutcome(base, number);
        }
        result.outcomes.append(outcome);
        // Progress is reported every kProgressStep numbers, and once more with the total at the
        // end.
        if (progress && (p + 1) % kProgressStep == 0)
            progress(p + 1);
    }
    // A list in file order (an exported one) is in order already.
    auto before = [](const NotedLine &a, const NotedLine &b) { return a.index < b.index; };
    // Sorting brings together the lines found for repeated numbers, so unique, comparing indexes,
    // leaves one edit per line.
    if (!std::is_sorted(changed.begin(), changed.end(), before))
        std::sort(changed.begin(), changed.end(), before);
    changed.erase(std::unique(changed.begin(), changed.end(),
                              [](const NotedLine &a, const NotedLine &b) { return a.index == b.index; }),
                  changed.end());
    const QList<QByteArray> line = {"context = " + context}; // shared by every edit
    result.edits.reserve(changed.size());
    for (const NotedLine &noted : std::as_const(changed))
        result.edits.append({noted.index, 1, line, noted.at});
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

QString numberLine(const QString &number, ContextOutcome outcome, bool saved)
{
    // A Changed number whose edits were not saved gets the "not saved" text instead of its
    // outcome's text.
    if (outcome == ContextOutcome::Changed && !saved)
        return QStringLiteral("Номер: ") + number + QStringLiteral(" не сохранен");
    return QStringLiteral("Номер: ") + number + contextResultText(outcome);
}

QStringList numberLines(const NumberList &list, const QList<ContextOutcome> &outcomes,
                        DisplayText::Encoding listEncoding, qsizetype from, qsizetype to, bool saved)
{
    QStringList lines;
    lines.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        // Skipped numbers give no log line, so the result may be shorter than to - from.
        if (outcomes[i] != ContextOutcome::Skipped)
            lines.append(numberLine(DisplayText::decode(list[i].trimmed(), listEncoding), outcomes[i], saved));
    }
    return lines;
}

NumberLines::NumberLines(const NumberList &list, const QList<ContextOutcome> &outcomes,
                         DisplayText::Encoding listEncoding, bool saved)
    : m_list(list)
    , m_outcomes(outcomes)
    , m_encoding(listEncoding)
    , m_saved(saved)
{
    const qsizetype n = list.size();
    // m_rows maps each row to its list index and is filled only when some numbers were skipped.
    const qsizetype skipped = std::count(outcomes.cbegin(), outcomes.cend(), ContextOutcome::Skipped);
    if (skipped != 0)
        m_rows.reserve(size_t(n - skipped));
    // A line's length is its outcome's text after the number (measured once
    // per outcome) and the number's own.
    qsizetype textLength[int(ContextOutcome::InComment) + 1];
    std::fill(std::begin(textLength), std::end(textLength), -1);
    qsizetype longestLength = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const ContextOutcome outcome = outcomes[i];
        if (outcome == ContextOutcome::Skipped)
            continue;
        if (skipped != 0)
            m_rows.push_back(qint32(i));
        qsizetype &text = textLength[int(outcome)];
        // Each outcome is measured once, by formatting it with an empty number.
        if (text < 0)
            text = numberLine(QString(), outcome, saved).size();
        const QByteArrayView number = list[i].trimmed();
        // For plain ASCII, the byte count is the character count; otherwise the number is decoded
        // to count its characters. Example: "101" with an outcome text of length T gives T + 3.
        const bool ascii = std::all_of(number.begin(), number.end(), [](char c) { return uchar(c) < 0x80; });
        const qsizetype length = text + (ascii ? number.size() : DisplayText::decode(number, listEncoding).size());
        // The strict comparison keeps the first of equally long lines. m_longest is a row number,
        // counted over non-skipped entries only.
        if (length > longestLength) {
            longestLength = length;
            m_longest = m_count;
        }
        ++m_count;
    }
}

QString NumberLines::line(qsizetype i) const
{
    const qsizetype at = listIndex(i);
    return numberLine(DisplayText::decode(m_list[at].trimmed(), m_encoding), m_outcomes[at], m_saved);
}

QString closing()
{
    return QStringLiteral("Все номера из списка обработанны!");
}

QString writeFailed(const QString &fileName, const QString &reason)
{
    // The file-write error text gains a note that no context was changed.
    return TextFile::cannotWrite(fileName, reason)
        + QStringLiteral(". Контексты не изменены: файл остался прежним.");
}

} // namespace MassSwitchLog

} // namespace PeerBase
