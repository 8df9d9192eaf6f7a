#include "peers/PeerCheck.h"

#include "app/TextFile.h"

#include <algorithm>

namespace PeerBase {

namespace {

enum class Counter { Error, Empty };

// What a key's value must be, and the line that replaces a line whose value is not that.
struct Rule {
    QByteArrayView key;
    Counter counter;
    QList<QByteArrayView> allowed; // for Error rules: the right values
    QByteArrayView replacement; // "%1" stands for the number
};

const QList<Rule> &rules()
{
    static const QList<Rule> table = {
        {"type", Counter::Error, {"friend"}, "type = friend"},
        {"host", Counter::Error, {"dynamic"}, "host = dynamic"},
        {"nat", Counter::Error, {"no", "yes"}, "nat = no"},
        {"canreinvite", Counter::Error, {"no", "yes"}, "canreinvite = no"},
        {"disallow", Counter::Error, {"all"}, "disallow = all"},
        {"allow", Counter::Empty, {}, "allow = alaw ; Set is a default"},
        {"context", Counter::Empty, {}, "context = default ; Set is a default"},
        {"username", Counter::Empty, {}, "username = %1 ; Set is a default"},
        {"secret", Counter::Empty, {}, {}}, // counted, never filled in
        {"dtmfmode", Counter::Empty, {}, "dtmfmode = rfc2833 ; Set is a default"},
        {"callerid", Counter::Empty, {}, "callerid = %1 ; Set is a default"},
        {"mailbox", Counter::Empty, {}, "mailbox = %1 ; Set is a default"},
    };
    return table;
}

// The value of a line (spaces removed) whose key is `key`: what follows the key
// and the one character after it (normally '='), up to a ';' comment.
QByteArrayView valueAfter(QByteArrayView normal, QByteArrayView key)
{
    QByteArrayView value = normal.size() > key.size() + 1 ? normal.sliced(key.size() + 1) : QByteArrayView();
    const qsizetype semi = value.indexOf(';');
    return semi < 0 ? value : value.first(semi);
}

// The line without its spaces, in a buffer that keeps its room from line to line.
void removeSpacesInto(QByteArrayView line, QByteArray *out)
{
    out->resize(line.size());
    char *to = out->data();
    for (const char c : line) {
        if (c != ' ')
            *to++ = c;
    }
    out->truncate(to - out->constData());
}

QByteArray replacementFor(const Rule &rule, const QByteArray &number)
{
    QByteArray line = rule.replacement.toByteArray();
    const qsizetype mark = line.indexOf("%1");
    if (mark >= 0)
        line.replace(mark, 2, number);
    return line;
}

} // namespace

BaseChecker::BaseChecker(const ParsedBase &base)
    : m_base(base)
    , m_isReplaced(size_t(base.lineCount()), false)
{
}

QByteArrayView BaseChecker::currentLine(qsizetype i) const
{
    if (!m_isReplaced[i])
        return m_base.line(i);
    const auto it = m_replaced.constFind(i);
    return it == m_replaced.constEnd() ? m_base.line(i) : QByteArrayView(it.value());
}

PeerCheck BaseChecker::CheckPeer(const QByteArray &number)
{
    PeerCheck row;
    row.number = number;
    QByteArray &normal = m_normal;
    for (qsizetype s = m_base.firstSectionNamed(number); s >= 0; s = m_base.sections()[s].nextSameName) {
        const Section &section = m_base.sections()[s];
        if (section.reserved)
            continue;
        for (qsizetype i = section.header + 1; i < section.end; ++i) {
            const QByteArrayView line = currentLine(i);
            removeSpacesInto(line, &normal);
            QByteArray replacement;
            for (const Rule &rule : rules()) {
                if (normal.isEmpty() || normal.front() != rule.key.front() || !normal.startsWith(rule.key))
                    continue;
                const QByteArrayView value = valueAfter(normal, rule.key);
                const bool wrong = rule.counter == Counter::Error ? !rule.allowed.contains(value) : value.isEmpty();
                if (!wrong)
                    continue;
                CheckFinding finding{i, line.toByteArray(), {}};
                if (!rule.replacement.isEmpty())
                    replacement = finding.after = replacementFor(rule, number);
                ++(rule.counter == Counter::Error ? row.errorCount : row.emptyCount);
                row.findings.append(finding);
            }
            // A line the rules replaced is replaced once its tests are done:
            // they all look at the line as it was read.
            if (!replacement.isEmpty()) {
                m_replaced.insert(i, replacement);
                m_isReplaced[i] = true;
            }
            if (normal.isEmpty() || normal.startsWith('['))
                break;
        }
    }
    m_anyRepaired = m_anyRepaired || row.repaired();
    return row;
}

LineEdits BaseChecker::edits() const
{
    QList<qsizetype> lines = m_replaced.keys();
    std::sort(lines.begin(), lines.end());
    LineEdits out;
    out.reserve(lines.size());
    for (const qsizetype i : lines)
        out.append({i, 1, {m_replaced.value(i)}});
    return out;
}

bool BaseChecker::needsWrite() const
{
    return m_anyRepaired && (!m_replaced.isEmpty() || !m_base.isCrLfThroughout());
}

BaseCheck CheckBase(const ParsedBase &base, const QList<QByteArray> &numbers, const Progress &progress)
{
    BaseCheck result;
    result.rows.reserve(numbers.size());
    BaseChecker checker(base);
    for (qsizetype p = 0; p < numbers.size(); ++p) {
        result.rows.append(checker.CheckPeer(numbers[p]));
        if (progress && (p + 1) % kProgressStep == 0)
            progress(p + 1);
    }
    if (progress)
        progress(numbers.size());
    result.edits = checker.edits();
    result.needsWrite = checker.needsWrite();
    return result;
}

QString checkStateText(const PeerCheck &row, bool saved)
{
    if (!row.repaired())
        return QStringLiteral("В норме");
    return saved ? QStringLiteral("Исправлен") : QStringLiteral("Не сохранено");
}

QString checkDetails(const PeerCheck &row, DisplayText::Encoding encoding)
{
    auto numbered = [encoding](const CheckFinding &f, const QByteArray &text) {
        return QStringLiteral("  стр. %1: ").arg(f.line + 1) + DisplayText::decode(text, encoding);
    };
    QStringList before;
    QStringList after;
    QStringList kept;
    for (const CheckFinding &f : row.findings) {
        if (f.kept()) {
            kept.append(numbered(f, f.before));
        } else {
            before.append(numbered(f, f.before));
            after.append(numbered(f, f.after));
        }
    }
    QStringList out;
    if (!before.isEmpty())
        out << QStringLiteral("Было:") << before << QStringLiteral("Стало:") << after;
    if (!kept.isEmpty())
        out << QStringLiteral("Пустой secret оставлен как есть:") << kept;
    return out.join(QLatin1Char('\n'));
}

QString checkSummaryText(const QList<PeerCheck> &rows, bool saved)
{
    const qsizetype repaired = std::count_if(rows.begin(), rows.end(), [](const PeerCheck &r) { return r.repaired(); });
    return QStringLiteral("Проверено номеров: %1, %2: %3, в норме: %4")
        .arg(rows.size())
        .arg(saved ? QStringLiteral("исправлено") : QStringLiteral("не сохранено"))
        .arg(repaired)
        .arg(rows.size() - repaired);
}

QString checkWriteFailedText(const QString &fileName, const QString &reason)
{
    return TextFile::cannotWrite(fileName, reason)
        + QStringLiteral(". Исправления не сохранены: файл остался прежним.");
}

} // namespace PeerBase
