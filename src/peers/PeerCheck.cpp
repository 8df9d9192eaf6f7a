#include "peers/PeerCheck.h"

#include "app/TextFile.h"
#include "peers/SipRules.h"

#include <QHash>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

namespace PeerBase {

namespace {

enum class Counter { Error, Empty };

// What a key's value must be, and the line that replaces a line whose value is not that.
struct Rule {
    QByteArrayView key;
    Counter counter;
    QByteArrayView allowed[2]; // for Error rules: the right values (empty views: none)
    QByteArrayView replacement; // "%1" stands for the number
};

const Rule kRules[] = {
    {"type", Counter::Error, {"friend", {}}, "type = friend"},
    {"host", Counter::Error, {"dynamic", {}}, "host = dynamic"},
    {"nat", Counter::Error, {"no", "yes"}, "nat = no"},
    {"canreinvite", Counter::Error, {"no", "yes"}, "canreinvite = no"},
    {"disallow", Counter::Error, {"all", {}}, "disallow = all"},
    {"allow", Counter::Empty, {}, "allow = alaw ; Set is a default"},
    {"context", Counter::Empty, {}, "context = default ; Set is a default"},
    {"username", Counter::Empty, {}, "username = %1 ; Set is a default"},
    {"secret", Counter::Empty, {}, {}}, // counted, never filled in
    {"dtmfmode", Counter::Empty, {}, "dtmfmode = rfc2833 ; Set is a default"},
    {"callerid", Counter::Empty, {}, "callerid = %1 ; Set is a default"},
    {"mailbox", Counter::Empty, {}, "mailbox = %1 ; Set is a default"},
};
constexpr int kRuleCount = int(sizeof kRules / sizeof kRules[0]);

// The rules whose key begins with a character, by that character; no key is
// the beginning of another, so at most one rule takes a line.
struct RulesByFirst {
    qint8 first[256][3];
    RulesByFirst()
    {
        for (auto &rules : first)
            rules[0] = rules[1] = rules[2] = -1;
        for (int r = 0; r < kRuleCount; ++r) {
            qint8 *slot = first[static_cast<unsigned char>(kRules[r].key.front())];
            while (*slot >= 0)
                ++slot;
            *slot = qint8(r);
        }
    }
};

// The key, matched with the line's spaces left out, from p; the place after
// it, or null.
const char *matchKey(const char *p, const char *end, QByteArrayView key)
{
    for (const char k : key) {
        while (p < end && *p == ' ')
            ++p;
        if (p == end || *p != k)
            return nullptr;
        ++p;
    }
    return p;
}

// The value after a key at p (spaces left out): past the one character after
// the key (normally '='), up to a ';' comment. Whether it is empty.
const char *valueStart(const char *p, const char *end)
{
    while (p < end && *p == ' ')
        ++p;
    return p < end ? p + 1 : end;
}

const RulesByFirst kByFirst;

// Each rule's key as 16 bytes, the key's own first, for a comparison at once.
struct KeyPatterns {
    alignas(16) char bytes[kRuleCount][16] = {};
    quint32 masks[kRuleCount] = {};
    KeyPatterns()
    {
        for (int r = 0; r < kRuleCount; ++r) {
            const QByteArrayView key = kRules[r].key;
            std::memcpy(bytes[r], key.data(), size_t(qMin<qsizetype>(key.size(), 16)));
            masks[r] = key.size() >= 16 ? 0xFFFFu : (quint32(1) << key.size()) - 1;
        }
    }
};
const KeyPatterns kPatterns;

// Whether the value (spaces left out, up to a ';') is exactly wanted.
inline bool valueIs(const char *p, const char *end, QByteArrayView wanted)
{
    qsizetype matched = 0;
    for (; p < end && *p != ';'; ++p) {
        if (*p == ' ')
            continue;
        if (matched == wanted.size() || *p != wanted[matched])
            return false;
        ++matched;
    }
    return matched == wanted.size();
}

// The key at p, as its bytes stand (the usual line: no space inside the key)
// compared 16 bytes at once where the bytes are there; else with the line's
// spaces left out. The place after the key, or null.
inline const char *keyAt(const char *p, const char *end, const char *dataEnd, int r)
{
    const QByteArrayView key = kRules[r].key;
    const qsizetype n = key.size();
    if (end - p < n)
        return nullptr; // too short even with no spaces to leave out
#if defined(__SSE2__)
    if (dataEnd - p >= 16 && n <= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i wanted = _mm_load_si128(reinterpret_cast<const __m128i *>(kPatterns.bytes[r]));
        const quint32 mask = kPatterns.masks[r];
        const quint32 same = quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))) & mask;
        if (same == mask)
            return p + n;
        // The first byte that differs: only a space there can still match.
        if (p[__builtin_ctz(~same & mask)] != ' ')
            return nullptr;
    }
#else
    Q_UNUSED(dataEnd);
#endif
    return matchKey(p, end, key);
}

// What the rules make of one line: the rule it fails, or -1. *stop: the line
// ends the examination (empty or a '[' once spaces are left out). dataEnd:
// where the bytes the line lies in end.
int examine(QByteArrayView line, const char *dataEnd, bool *stop)
{
    const char *p = line.data();
    const char *const end = p + line.size();
    while (p < end && *p == ' ')
        ++p;
    *stop = p == end || *p == '[';
    if (*stop)
        return -1;
    for (const qint8 r : kByFirst.first[static_cast<unsigned char>(*p)]) {
        if (r < 0)
            break;
        const Rule &rule = kRules[r];
        const char *after = keyAt(p, end, dataEnd, r);
        if (!after)
            continue;
        const char *value = valueStart(after, end);
        bool wrong;
        if (rule.counter == Counter::Error) {
            wrong = true;
            for (const QByteArrayView allowed : rule.allowed) {
                if (!allowed.isNull() && valueIs(value, end, allowed))
                    wrong = false;
            }
        } else {
            wrong = valueIs(value, end, {});
        }
        return wrong ? r : -1;
    }
    return -1;
}

QByteArray replacementFor(const Rule &rule, QByteArrayView number)
{
    QByteArray line = rule.replacement.toByteArray();
    const qsizetype mark = line.indexOf("%1");
    if (mark >= 0)
        line.replace(mark, 2, number.toByteArray());
    return line;
}

// The replacement lines that do not name the number, one shared list each.
const QList<QByteArray> &fixedReplacement(int r)
{
    static const QList<QList<QByteArray>> lines = [] {
        QList<QList<QByteArray>> out;
        for (const Rule &rule : kRules)
            out.append({rule.replacement.toByteArray()});
        return out;
    }();
    return lines[r];
}

} // namespace

QByteArray BaseCheck::after(const PeerCheck &row, const CheckFinding &finding) const
{
    const Rule &rule = kRules[finding.rule];
    return rule.replacement.isEmpty() ? QByteArray() : replacementFor(rule, number(row));
}

bool BaseCheck::kept(const CheckFinding &finding) const
{
    return kRules[finding.rule].replacement.isEmpty();
}

BaseCheck CheckBase(const ParsedBase &base, const NumberList &numbers, const Progress &progress)
{
    BaseCheck result;
    result.numbers = numbers;
    result.rows.reserve(numbers.size());
    const FlatArray<Section> &sections = base.sections();
    // Sections with a replaced line: only there may a line read otherwise
    // than in the base (a number checked twice).
    FlatArray<quint8> touched;
    touched.resize(sections.size(), 0);
    QHash<qsizetype, qsizetype> replacedAt; // line -> its edit
    const char *const dataEnd = base.data().data() + base.size();
    bool anyRepaired = false;
    SectionFinder finder(base);

    for (qsizetype p = 0; p < numbers.size(); ++p) {
        const QByteArrayView number = numbers[p];
        PeerCheck row;
        row.firstFinding = result.findings.size();
        for (qsizetype s = finder.first(number); s >= 0; s = base.nextSectionNamed(s)) {
            const Section &section = sections[s];
            if (section.reserved)
                continue;
            const bool seen = touched[s];
            LineWalker walker = base.bodyLines(section).walker();
            Line line;
            while (walker.next(&line)) {
                QByteArrayView text = line.text;
                if (seen) {
                    const auto it = replacedAt.constFind(line.index);
                    if (it != replacedAt.constEnd())
                        text = result.edits[it.value()].lines.first();
                }
                bool stop = false;
                // A replaced line lies in the edit's own bytes.
                const char *textEnd = text.data() == line.text.data() ? dataEnd : text.data() + text.size();
                const int r = examine(text, textEnd, &stop);
                if (r >= 0) {
                    const Rule &rule = kRules[r];
                    CheckFinding finding;
                    finding.line = line.index;
                    finding.rule = r;
                    finding.beforeAt = result.texts.size();
                    finding.beforeSize = text.size();
                    result.texts.append(text);
                    result.findings.append(finding);
                    ++(rule.counter == Counter::Error ? row.errorCount : row.emptyCount);
                    // The line is replaced once its tests are done: they all
                    // look at the line as it was read.
                    if (!rule.replacement.isEmpty()) {
                        LineEdit edit;
                        edit.first = line.index;
                        edit.count = 1;
                        edit.at = line.at;
                        if (rule.replacement.contains("%1"))
                            edit.lines = {replacementFor(rule, number)};
                        else
                            edit.lines = fixedReplacement(r);
                        const auto it = replacedAt.constFind(line.index);
                        if (it != replacedAt.constEnd()) {
                            result.edits[it.value()] = edit;
                        } else {
                            replacedAt.insert(line.index, result.edits.size());
                            result.edits.append(edit);
                        }
                        touched[s] = 1;
                    }
                }
                if (stop)
                    break;
            }
        }
        anyRepaired = anyRepaired || row.repaired();
        result.rows.append(row);
        if (progress && (p + 1) % kProgressStep == 0)
            progress(p + 1);
    }
    if (progress)
        progress(numbers.size());
    auto before = [](const LineEdit &a, const LineEdit &b) { return a.first < b.first; };
    if (!std::is_sorted(result.edits.begin(), result.edits.end(), before))
        std::sort(result.edits.begin(), result.edits.end(), before);
    result.needsWrite = anyRepaired && (!result.edits.isEmpty() || !base.isCrLfThroughout());
    return result;
}

QString checkStateText(const PeerCheck &row, bool saved)
{
    if (!row.repaired())
        return QStringLiteral("В норме");
    return saved ? QStringLiteral("Исправлен") : QStringLiteral("Не сохранено");
}

void appendCheckDetails(const BaseCheck &check, qsizetype r, DisplayText::Encoding encoding, ByteSink &out)
{
    const PeerCheck &row = check.rows[r];
    const qsizetype count = check.findingCount(row);
    bool first = true;
    auto startLine = [&first, &out] {
        if (!first)
            out.put("\n", 1);
        first = false;
    };
    auto numbered = [&](const CheckFinding &f, QByteArrayView text) {
        startLine();
        out.put(QByteArrayView("  стр. "));
        out.put(QByteArray::number(f.line + 1));
        out.put(QByteArrayView(": "));
        DisplayText::appendAsUtf8(text, encoding, out);
    };
    auto section = [&](bool keptOnes, bool afterTexts) {
        for (qsizetype i = 0; i < count; ++i) {
            const CheckFinding &f = check.finding(row, i);
            if (check.kept(f) != keptOnes)
                continue;
            if (afterTexts)
                numbered(f, check.after(row, f));
            else
                numbered(f, check.before(f));
        }
    };
    bool anyReplaced = false;
    bool anyKept = false;
    for (qsizetype i = 0; i < count; ++i)
        (check.kept(check.finding(row, i)) ? anyKept : anyReplaced) = true;
    if (anyReplaced) {
        startLine();
        out.put(QByteArrayView("Было:"));
        section(false, false);
        startLine();
        out.put(QByteArrayView("Стало:"));
        section(false, true);
    }
    if (anyKept) {
        startLine();
        out.put(QByteArrayView("Пустой secret оставлен как есть:"));
        section(true, false);
    }
}

QString checkDetails(const BaseCheck &check, qsizetype row, DisplayText::Encoding encoding)
{
    ByteBuffer out;
    ByteBufferSink sink(&out);
    appendCheckDetails(check, row, encoding, sink);
    sink.finish();
    return QString::fromUtf8(out.constData(), out.size());
}

QString checkSummaryText(qsizetype checked, qsizetype repaired, bool saved)
{
    return QStringLiteral("Проверено номеров: %1, %2: %3, в норме: %4")
        .arg(checked)
        .arg(saved ? QStringLiteral("исправлено") : QStringLiteral("не сохранено"))
        .arg(repaired)
        .arg(checked - repaired);
}

QString checkWriteFailedText(const QString &fileName, const QString &reason)
{
    return TextFile::cannotWrite(fileName, reason)
        + QStringLiteral(". Исправления не сохранены: файл остался прежним.");
}

} // namespace PeerBase
