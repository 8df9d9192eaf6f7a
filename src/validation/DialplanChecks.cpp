// extensions.conf as the dialplan loader takes it: every section that is no
// template, except [general] and [globals], is a context (names compared
// exactly); its exten, same, include, ignorepat and switch lines are read in
// order, "n" and "same =>" continuing from the line before.
#include "validation/CheckRun.h"

#include "validation/DialplanKeys.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace ConfigCheck {

namespace {

using ConfigSyntax::equalsNoCase;
using ConfigSyntax::strip;

enum SectionKind : quint8 { ContextSection, SpecialSection };

constexpr int kHint = -1;
constexpr quint32 kNoContext = ~0u;
// Asterisk's module for parking makes this context itself.
constexpr QByteArrayView kParkingContext = "parkedcalls";

// Where c first stands in text from from on, or -1: the parts of a dialplan
// line are a few bytes long, shorter than a call to memchr is worth.
qsizetype find(QByteArrayView text, char c, qsizetype from = 0)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

// The next part of text up to delimiter, as the loader splits an "exten"
// value: "\\" keeps the next character, a delimiter inside [...] does not count.
QByteArrayView splitOff(QByteArrayView *text, char delimiter)
{
    int square = 0;
    for (qsizetype i = 0; i < text->size(); ++i) {
        const char c = (*text)[i];
        if (c == '[') {
            ++square;
        } else if (c == ']') {
            if (square)
                --square;
        } else if (c == '\\') {
            ++i;
        } else if (c == delimiter && !square) {
            const QByteArrayView part = text->first(i);
            *text = text->sliced(i + 1);
            return part;
        }
    }
    const QByteArrayView part = *text;
    *text = {};
    return part;
}

// As sscanf("%d"): a sign and digits (blanks were stripped); what follows
// does not count. False when no digit stands there.
bool leadingNumber(QByteArrayView text, int *number)
{
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (!text.isEmpty() && (text[0] == '-' || text[0] == '+'))
        ++i;
    const qsizetype first = i;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<qint64>(value * 10 + (text[i] - '0'), 1LL << 32);
    if (i == first)
        return false;
    *number = int(std::clamp<qint64>(negative ? -value : value, INT_MIN, INT_MAX));
    return true;
}

// A sum of priorities as the loader's int arithmetic gives it: past the
// largest int it goes round to the negative ones.
int wrapped(qint64 sum)
{
    return int(quint32(quint64(sum)));
}

bool is(QByteArrayView text, const char *word, qsizetype size)
{
    if (text.size() != size)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        if (text[i] != word[i])
            return false;
    }
    return true;
}

// The options the dialplan loader reads from [general].
bool generalOption(QByteArrayView name)
{
    for (const char *option : {"static", "writeprotect", "autofallthrough", "clearglobalvars", "extenpatternmatchnew",
                               "overrideswitch", "userscontext", "dahdichan"}) {
        if (equalsNoCase(name, option))
            return true;
    }
    return false;
}

enum LineKind { Same, Exten, Include, Other, Unknown };

// What the loader does with a line of a context, by its name (any letter
// case; every name that begins with "same" is a "same").
// The first four bytes of text in lower case where they are letters (and
// with bit 0x20 set where not): equal to four letters exactly when the text
// begins with them in any letter case.
quint32 lowered4(const char *text)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "word4 lays the letters out as memory holds them");
    quint32 word;
    std::memcpy(&word, text, 4);
    return word | 0x20202020u;
}

constexpr quint32 word4(const char (&letters)[5])
{
    return quint32(quint8(letters[0])) | quint32(quint8(letters[1])) << 8 | quint32(quint8(letters[2])) << 16
        | quint32(quint8(letters[3])) << 24;
}

LineKind lineKind(QByteArrayView name)
{
    // The two names of nearly every line, compared as a word.
    if (name.size() >= 4 && lowered4(name.data()) == word4("same"))
        return Same;
    switch (name.size()) {
    case 5:
        return lowered4(name.data()) == word4("exte") && (name[4] | 0x20) == 'n' ? Exten : Unknown;
    case 6:
        return equalsNoCase(name, "switch") ? Other : Unknown;
    case 7:
        return equalsNoCase(name, "include") ? Include
            : equalsNoCase(name, "lswitch") || equalsNoCase(name, "eswitch") ? Other
                                                                               : Unknown;
    case 9:
        return equalsNoCase(name, "ignorepat") || equalsNoCase(name, "autohints") ? Other : Unknown;
    default:
        return Unknown;
    }
}

class DialplanChecks final : public KindRules
{
public:
    using KindRules::KindRules;

    void opened(quint32 s) override
    {
        Section &section = m_run.sections[s];
        const QByteArrayView name = m_run.name(s);
        const bool special = equalsNoCase(name, "general") || equalsNoCase(name, "globals");
        section.kind = special ? SpecialSection : ContextSection;
        m_contextOf.grow(m_run.sections.size());
        m_contextOf[s] = kNoContext;
        if (!special && !section.isTemplate)
            m_contextOf[s] = contextId(name, &section.name);
        reopened(s);
    }

    void inherit(quint32, quint32) override { }
    QByteArrayView typeText(quint32) const override { return {}; }

    // The section's priorities count for the later sections of a context
    // seen before (for this one, its own list of each extension counts).
    void closed(quint32) override
    {
        m_closed = true;
        if (!m_earlier)
            return;
        for (qsizetype i = m_sectionKept; i < m_kept.size(); ++i)
            (*m_earlier)[m_kept[i].hash].append(m_kept[i]);
    }

    void reopened(quint32 s) override
    {
        m_hasLast = false;
        m_lastPriority = -2;
        m_current = -1;
        m_extensions.clear();
        m_priorities.clear();
        m_names.clear();
        m_byName.reset();
        m_labels.reset();
        m_earlier = nullptr;
        // "[name](+)" right after the section itself: its priorities so far
        // count for what follows, as after any other section of the context.
        if (!m_closed)
            closed(s);
        m_closed = false;
        m_sectionKept = m_kept.size();
        m_context = m_contextOf[s];
        if (m_context == kNoContext)
            return;
        if (m_seen.size() <= qsizetype(m_context)) {
            m_seen.resize(m_context + 1);
        } else if (m_seen[m_context]) {
            // A context of a name seen before goes on with the priorities of
            // the earlier sections.
            const bool built = m_repeated.contains(m_context);
            QHash<quint64, QList<Kept>> &earlier = m_repeated[m_context];
            if (!built) {
                for (qsizetype i = 0; i < m_kept.size(); ++i) {
                    if (m_kept[i].context == m_context)
                        earlier[m_kept[i].hash].append(m_kept[i]);
                }
            }
            m_earlier = &earlier;
        }
        m_seen[m_context] = true;
    }

    void assignment(quint32 s, const ConfigSyntax::Assignment &a, Place place) override
    {
        if (m_context == kNoContext) {
            if (m_run.sections[s].kind == SpecialSection && !m_run.sections[s].isTemplate
                && equalsNoCase(m_run.name(s), "general") && !generalOption(a.name))
                m_run.add(place, Rule::DialplanUnknownGeneral, a.name);
            return;
        }
        const QByteArrayView name = a.name;
        switch (lineKind(name)) {
        case Same:
            if (!m_hasLast) {
                m_run.add(place, Rule::DialplanNoExtension, "same =>");
                return;
            }
            extension(s, a.value, place);
            return;
        case Exten: {
            QByteArrayView rest = a.value;
            const QByteArrayView ext = splitOff(&rest, ',');
            m_hasLast = true;
            m_current = extensionNamed(ext);
            m_currentName = m_names.add(ext);
            extension(s, rest, place);
            return;
        }
        case Include: {
            QByteArrayView target = a.value;
            target = strip(splitOff(&target, ','));
            if (!target.contains("${"))
                m_includes.append({m_run.names.add(target), place});
            return;
        }
        case Other:
            return;
        case Unknown:
            m_run.add(place, Rule::DialplanUnknownLine, name);
            return;
        }
    }

    void finish() override
    {
        m_run.contexts.names.reserve(m_contextNames.size());
        for (const NameRef name : std::as_const(m_contextNames))
            m_run.contexts.names.insert(m_run.names.at(name).toByteArray());
        if (m_run.incomplete)
            return;
        for (const auto &[name, place] : std::as_const(m_includes)) {
            const QByteArrayView target = m_run.names.at(name);
            if (target != kParkingContext && contextId(target) == kNoContext)
                m_run.add(place, Rule::DialplanUnknownInclude, target);
        }
    }

private:
    // An extension of the section (with its caller id), and the priorities
    // it has so far as a list through m_priorities.
    struct Extension {
        NameRef key; // normalised
        quint64 hash;
        int highest = INT_MIN;
        qint32 first = -1; // in m_priorities
        qint32 last = -1;
    };
    struct Priority {
        int number;
        quint32 line;
        qint32 next;
    };
    // Runs of priorities kept for a later section of the same context: by the
    // hash of the extension (64 bits: two extensions that differ are taken
    // for one with a chance of 1 in 2^64).
    struct Kept {
        quint64 hash;
        quint32 context;
        int from;
        int to;
    };

    // The number of a context name (exact bytes), given in the order the
    // names are first met; kNoContext for a name not met, unless stored
    // (where the arena holds the name already: a section's own name) is given.
    quint32 contextId(QByteArrayView name, const NameRef *stored = nullptr)
    {
        const quint32 hash = hashBytes(name);
        quint32 found = kNoContext;
        m_contextIndex.candidates(hash, [&](quint32 id) {
            if (m_run.names.at(m_contextNames[id]) != name)
                return false;
            found = id;
            return true;
        });
        if (found == kNoContext && stored) {
            found = quint32(m_contextNames.size());
            m_contextNames.append(*stored);
            m_contextIndex.add(hash);
        }
        return found;
    }
    // The hash of a label key (the extension's index and the label) from
    // the label's bytes in the file: hashing the key just put together would
    // wait for its bytes to be stored.
    quint64 labelHash(QByteArrayView label) const
    {
        return hash64(label) ^ (quint64(quint32(m_current)) * 0x9E3779B97F4A7C15ull);
    }
    qint32 extensionNamed(QByteArrayView ext);
    void extension(quint32 s, QByteArrayView rest, Place place);
    void addPriority(quint32 s, int number, Place place);
    void keep(quint64 hash, int number);

    QList<NameRef> m_contextNames; // by context number
    HashIndex m_contextIndex;
    ChunkedList<quint32> m_contextOf; // by section
    quint32 m_context = kNoContext;   // of the section being read
    bool m_hasLast = false;
    int m_lastPriority = -2;
    qint32 m_current = -1; // the extension of the last "exten" line
    NameRef m_currentName; // as that line writes it
    std::vector<Extension> m_extensions;
    std::vector<Priority> m_priorities;
    NameArena m_names;
    SectionKeys m_byName; // extension key -> index in m_extensions
    SectionKeys m_labels; // extension index and label -> priority
    KeyBytes m_key;
    QList<QPair<NameRef, Place>> m_includes;
    ChunkedList<Kept> m_kept;
    qsizetype m_sectionKept = 0; // the first of m_kept from the section being read
    bool m_closed = true; // the section before was closed
    QList<bool> m_seen; // by context
    QHash<quint32, QHash<quint64, QList<Kept>>> m_repeated;
    QHash<quint64, QList<Kept>> *m_earlier = nullptr;
};

qint32 DialplanChecks::extensionNamed(QByteArrayView ext)
{
    // An extension without a pattern, blanks, "-" or "/" is its own key:
    // nothing to build.
    bool plain = ext.isEmpty() || ext[0] != '_';
    for (qsizetype i = 0; i < ext.size() && plain; ++i)
        plain = ext[i] != ' ' && ext[i] != '-' && ext[i] != '/';
    if (!plain) {
        // "100/555" matches caller id 555 only.
        const qsizetype slash = find(ext, '/');
        m_key.clear();
        normalise(slash < 0 ? ext : ext.first(slash), &m_key);
        if (slash >= 0) {
            m_key.append('/');
            normalise(ext.sliced(slash + 1), &m_key);
        }
    }
    const QByteArrayView key = plain ? ext : QByteArrayView(m_key.data(), m_key.size());
    // The hash stands for the extension in later sections of the context:
    // the size is mixed in once more, as hash64 alone gives keys of a few
    // bytes that differ in size and first byte alike ("79" and "699").
    const quint64 hash = hash64(key) ^ (quint64(key.size()) * 0x9E3779B97F4A7C15ull);
    if (const int *known = m_byName.value(key, hash))
        return *known;
    const qint32 index = qint32(m_extensions.size());
    m_extensions.push_back({m_names.add(key), hash});
    m_byName.insert(key, hash, 0, index);
    return index;
}

void DialplanChecks::extension(quint32 s, QByteArrayView rest, Place place)
{
    // The priority: a number, n[ext], s[ame] or hint, then "(label)" and
    // "+offset" after it.
    const qsizetype comma = find(rest, ',');
    QByteArrayView priority = strip(comma < 0 ? rest : rest.first(comma));
    QByteArrayView label;
    int offset = 0;
    for (qsizetype i = 0; i < priority.size(); ++i) {
        if (priority[i] == '(') {
            const qsizetype close = find(priority, ')', i + 1);
            if (close < 0) {
                m_run.add(place, Rule::DialplanUnclosedLabel);
                return;
            }
            label = priority.sliced(i + 1, close - i - 1);
            priority = priority.first(i);
            break;
        }
    }
    if (const qsizetype plus = find(priority, '+'); plus >= 0) {
        leadingNumber(priority.sliced(plus + 1), &offset);
        priority = priority.first(plus);
    }

    int number = 0;
    const bool next = is(priority, "n", 1) || is(priority, "next", 4);
    if (is(priority, "hint", 4)) {
        number = kHint;
    } else if (next || is(priority, "s", 1) || is(priority, "same", 4)) {
        if (m_lastPriority <= -2) {
            m_run.add(place, Rule::DialplanNoExtension, priority);
            return;
        }
        number = wrapped(qint64(m_lastPriority) + (next ? 1 : 0));
    } else {
        if (!leadingNumber(priority, &number)) {
            // A label of an earlier line of this extension.
            m_key.clear();
            m_key.append(reinterpret_cast<const char *>(&m_current), sizeof m_current);
            m_key.append(priority.data(), priority.size());
            const QByteArrayView k(m_key.data(), m_key.size());
            const int *labelled = m_labels.value(k, labelHash(priority));
            number = labelled ? *labelled : 0;
        }
        if (number < 1) {
            m_run.add(place, Rule::DialplanBadPriority, priority);
            return;
        }
    }
    if (number == 0) {
        // "n" after a hint gives priority 0: the loader drops the line.
        m_run.add(place, Rule::DialplanBadPriority, priority);
        return;
    }
    number = wrapped(qint64(number) + offset);
    m_lastPriority = number;
    addPriority(s, number, place);
    if (!label.isEmpty()) {
        m_key.clear();
        m_key.append(reinterpret_cast<const char *>(&m_current), sizeof m_current);
        m_key.append(label.data(), label.size());
        const QByteArrayView k(m_key.data(), m_key.size());
        m_labels.insert(k, labelHash(label), place.line, number);
    }
}

// A priority of the current extension; a second line of the same priority
// is said and dropped, as the loader drops it. Priorities mostly come in
// rising order: then the new one is the highest and nothing is searched.
void DialplanChecks::addPriority(quint32 s, int number, Place place)
{
    Extension &ext = m_extensions[m_current];
    quint32 first = 0;
    if (number <= ext.highest) {
        for (qint32 i = ext.first; i >= 0 && !first; i = m_priorities[i].next) {
            if (m_priorities[i].number == number)
                first = m_priorities[i].line;
        }
    }
    bool earlier = false;
    if (!first && m_earlier) {
        for (const Kept &k : m_earlier->value(ext.hash)) {
            earlier |= number >= k.from && number <= k.to;
        }
    }
    if (first || earlier) {
        const QByteArray priorityText = number == kHint ? QByteArray("hint") : QByteArray::number(number);
        m_run.add(place, Rule::DialplanDuplicate, m_names.at(m_currentName), priorityText, m_run.name(s), first);
        return;
    }
    const qint32 index = qint32(m_priorities.size());
    m_priorities.push_back({number, place.line, -1});
    if (ext.last >= 0)
        m_priorities[ext.last].next = index;
    else
        ext.first = index;
    ext.last = index;
    ext.highest = std::max(ext.highest, number);
    keep(ext.hash, number);
}

// A priority of the section, for a later section of the context: mostly
// the next of the section's run kept last, which grows by one.
void DialplanChecks::keep(quint64 hash, int number)
{
    if (m_kept.size() > m_sectionKept) {
        Kept &last = m_kept[m_kept.size() - 1];
        if (last.hash == hash && qint64(last.to) + 1 == qint64(number)) {
            last.to = number;
            return;
        }
    }
    m_kept.append({hash, m_context, number, number});
}

} // namespace

std::unique_ptr<KindRules> makeDialplanRules(CheckRun &run)
{
    return std::make_unique<DialplanChecks>(run);
}

} // namespace ConfigCheck
