/*
 * Builds sip.conf edits from a parsed base: changing a number's context line, replacing a number's
 * sections with edited text, deleting a number, and appending a new number, plus the texts the
 * user sees for each outcome. Each operation only reads the ParsedBase and returns LineEdits
 * (start line, count, new lines and a position), or an outcome with no edits when it refuses.
 * Values written into a line pass holdsLineBreak first, so CR, LF or NUL can never split or cut a
 * line.
 */
#include "peers/PeerEdits.h"

#include "peers/LineDiff.h"
#include "peers/PeerBase.h"
#include "peers/SipRules.h"

using namespace SipRules;

namespace PeerBase {

NotedLine firstContextLine(const ParsedBase &base, QByteArrayView number)
{
    // A name with no section gives a negative start, so the loop in the other overload never runs
    // and an invalid line comes back.
    return firstContextLine(base, base.firstSectionNamed(number));
}

NotedLine firstContextLine(const ParsedBase &base, qsizetype firstSection)
{
    // Any header of that name counts here, reserved or not. The parse noted
    // each section's first context line before its first blank line.
    for (qsizetype s = firstSection; s >= 0; s = base.nextSectionNamed(s)) {
        const NotedLine &line = base.sections()[s].firstNoted;
        if (line.isValid())
            return line;
    }
    return {};
}

ContextOutcome missingContextOutcome(const ParsedBase &base, QByteArrayView number)
{
    // A section that exists but noted no context line gives NoContextLine, so the user can tell a
    // missing number from one without a context.
    return base.firstSectionNamed(number) >= 0 ? ContextOutcome::NoContextLine : ContextOutcome::NotFound;
}

ContextChange ChangePeerContext(const ParsedBase &base, QByteArrayView number, const QByteArray &context)
{
    // The empty-file check comes before the refusal, so an empty file reports EmptyFile even for a
    // context with a line break.
    if (base.lineCount() == 0)
        return {ContextOutcome::EmptyFile, {}};
    if (holdsLineBreak(context))
        return {ContextOutcome::Refused, {}};
    const NotedLine line = firstContextLine(base, number);
    if (!line.isValid())
        return {missingContextOutcome(base, number), {}};
    // One edit of count 1 replaces the noted line in place and leaves every other line of the file
    // as it stands.
    return {ContextOutcome::Changed, {{line.index, 1, {"context = " + context}, line.at}}};
}

QString contextResultText(ContextOutcome outcome)
{
    switch (outcome) {
    case ContextOutcome::Changed:
        return QStringLiteral(" обработан");
    case ContextOutcome::NotFound:
        return QStringLiteral(" не существует в базе");
    case ContextOutcome::NoContextLine:
        return QStringLiteral(" не обработан: у номера нет строки context");
    case ContextOutcome::Refused:
        return QStringLiteral(" не обработан: имя контекста содержит перевод строки");
    case ContextOutcome::InComment:
        return QStringLiteral(" не обработан: место строки context внутри блочного комментария");
    // These outcomes, like an outcome past the switch, give an empty string, so nothing is written
    // after the number.
    case ContextOutcome::EmptyFile:
    case ContextOutcome::Skipped:
        break;
    }
    return {};
}

namespace {

// The edits that turn one section's shown lines into `edited`.
void diffSection(const ParsedBase &base, const Section &section, const QList<QByteArray> &edited,
                 LineEdits *edits)
{
    Line anchor = base.headerLine(section); // added lines go right after this line
    // The anchor takes the header's index, so lines added before the first shown line go directly
    // after the header.
    anchor.index = section.header;
    LineDiff::appendEdits(shownLines(base, section), anchor, edited, edits, [](const Line &) { return true; });
}

} // namespace

SectionChange ReplacePeerSection(const ParsedBase &base, QByteArrayView number, const QList<QByteArray> &edited)
{
    const QList<qsizetype> sections = peerSections(base, number);
    if (sections.isEmpty())
        return {SectionOutcome::NotFound, {}, {}};

    // Lines before the first header count as added at the top of the first section.
    QList<QList<QByteArray>> bodies(sections.size());
    // Counts header lines in the edited text; their own text is ignored. With two sections and
    // edited lines "a", "[x]", "b", "[y]", "c", "a" (before any header) and "b" go to bodies[0]
    // and "c" to bodies[1].
    qsizetype headers = 0;
    for (const QByteArray &line : edited) {
        if (isBlankLine(line))
            continue;
        if (isSectionHeader(line)) {
            // Refused at once when the text has more headers than the number has sections.
            if (++headers > sections.size())
                return {SectionOutcome::SectionLinesRefused, {}, {}};
            continue;
        }
        bodies[qMax<qsizetype>(headers - 1, 0)].append(line);
    }
    // Too few headers are refused here, so each body matches exactly one section.
    if (headers != sections.size())
        return {SectionOutcome::SectionLinesRefused, {}, {}};

    SectionChange change;
    for (qsizetype k = 0; k < sections.size(); ++k)
        diffSection(base, base.sections()[sections[k]], bodies[k], &change.edits);
    // An empty diff over every section means the text already matches the file.
    change.outcome = change.edits.isEmpty() ? SectionOutcome::Unchanged : SectionOutcome::Changed;
    return change;
}

LineEdits DeletePeer(const ParsedBase &base, QByteArrayView number)
{
    LineEdits edits;
    auto remove = [&edits](const Line &line) {
        if (!edits.isEmpty() && edits.last().first + edits.last().count == line.index)
            ++edits.last().count;
        else
            edits.append({line.index, 1, {}, line.at});
    };
    for (const qsizetype s : peerSections(base, number)) {
        const Section &section = base.sections()[s];
        Line header = base.headerLine(section);
        header.index = section.header;
        remove(header);
        for (const Line &line : shownLines(base, section))
            remove(line);
    }
    return edits;
}

bool isListableNumber(QByteArrayView number)
{
    // Checks the length before the integer test, so a 12-character number fails even if it is all
    // digits.
    return number.size() <= kMaxNewNumberLength && passesIntegerTest(number);
}

bool holdsLineBreak(QByteArrayView text)
{
    return text.contains('\n') || text.contains('\r') || text.contains('\0');
}

QList<QByteArray> newPeerLines(const NewPeer &peer)
{
    auto yesNo = [](bool on) { return on ? QByteArray("yes") : QByteArray("no"); };
    // The trailing empty line closes the new section with a blank line.
    return {
        '[' + peer.number + ']',
        "type = friend",
        "host = " + peer.host,
        "nat = " + yesNo(peer.nat),
        "context = " + peer.context,
        "canreinvite = " + yesNo(peer.canreinvite),
        "username = " + peer.user,
        "secret = " + peer.secret,
        "disallow = all",
        "allow = " + peer.codec,
        QByteArray(),
    };
}

PeerAppend AppendPeer(const ParsedBase &base, const NewPeer &peer)
{
    // Fields are checked in this order, and the first empty or broken value decides the problem.
    const QList<const QByteArray *> values = {&peer.number, &peer.user,  &peer.secret,
                                              &peer.context, &peer.codec, &peer.host};
    for (const QByteArray *value : values) {
        if (value->isEmpty())
            return {NewPeerProblem::EmptyField, {}};
        if (holdsLineBreak(*value))
            return {NewPeerProblem::LineBreak, {}};
    }
    if (!isListableNumber(peer.number))
        return {NewPeerProblem::BadNumber, {}};
    for (qsizetype s = base.firstSectionNamed(peer.number); s >= 0; s = base.nextSectionNamed(s)) {
        // Only a section whose `number` member is set counts as a duplicate; other sections of
        // that name do not block the append.
        if (base.sections()[s].number)
            return {NewPeerProblem::Duplicate, {}};
    }
    // Count 0 at lineCount inserts after the last line without replacing anything.
    return {NewPeerProblem::None, {{base.lineCount(), 0, newPeerLines(peer), base.size()}}};
}

QString newPeerProblemText(NewPeerProblem problem, const QString &number)
{
    switch (problem) {
    case NewPeerProblem::None:
        // None gives an empty text, as does any value past the switch.
        break;
    case NewPeerProblem::EmptyField:
        return QStringLiteral("Заполните все данные о номере!");
    case NewPeerProblem::LineBreak:
        return QStringLiteral("Поля номера не могут содержать перевод строки!");
    case NewPeerProblem::BadNumber:
        return QStringLiteral("Номер SIP должен быть целым числом (не более 11 символов)!");
    case NewPeerProblem::Duplicate:
        // The number is shown as the user typed it, not as it was checked.
        return QStringLiteral("Введеный номер телефона SIP: ") + number
            + QStringLiteral(" Уже существует в базе!\r\nВведите другой номер или удалите дубликат из базы!");
    case NewPeerProblem::OpenComment:
        return QStringLiteral("Конец файла Asterisk читает как блочный комментарий («;--» без «--;» или лишний "
                              "«--;»): новый номер оказался бы в комментарии. Исправьте комментарий и повторите.");
    }
    return {};
}

} // namespace PeerBase
