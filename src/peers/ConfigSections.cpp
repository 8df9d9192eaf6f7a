#include "peers/ConfigSections.h"

#include "peers/ByteMasks.h"
#include "peers/EffectiveValues.h"

#include <cstring>

namespace AsteriskConfig {

ConfigSyntax::CommentFilter filterAtDepth(int depth)
{
    ConfigSyntax::CommentFilter filter;
    QByteArray scratch;
    for (int i = 0; i < depth; ++i)
        filter.filter(";--", &scratch);
    return filter;
}

namespace {

char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

quint32 foldedHash(QByteArrayView name)
{
    quint32 h = 2166136261u;
    for (const char c : name)
        h = (h ^ quint8(folded(c))) * 16777619u;
    return h;
}

bool within(QByteArrayView part, QByteArrayView whole)
{
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// Whether some block comment mark may stand in the data: ";--" not followed
// by another "-" (an opening) or "--;" (an end). Without one no block comment
// opens or closes, and every line is read with none open. Looked for 64
// bytes at a time: pairs of dashes are rare.
bool hasBlockMarks(QByteArrayView data)
{
    const char *p = data.data();
    const qsizetype size = data.size();
    auto at = [&](qsizetype i) { return i >= 0 && i < size ? p[i] : '\0'; };
    // i and i + 1 are dashes.
    auto marks = [&](qsizetype i) { return (at(i - 1) == ';' && at(i + 2) != '-') || at(i + 2) == ';'; };
    bool lastDash = false;
    for (qsizetype b = 0; b < size; b += 64) {
        const ByteMasks::Block block(p + b, size - b);
        const quint64 dashes = block.equal('-');
        if (lastDash && (dashes & 1) && marks(b - 1))
            return true;
        lastDash = dashes >> 63;
        for (quint64 pairs = dashes & (dashes >> 1); pairs; pairs &= pairs - 1) {
            if (marks(b + ByteMasks::lowestBit(pairs)))
                return true;
        }
    }
    return false;
}

} // namespace

QByteArrayView inLine(QByteArrayView content, QByteArrayView line, const QByteArray &scratch)
{
    if (content.isEmpty() || within(content, line) || !within(content, scratch))
        return content;
    const qsizetype offset = content.data() - scratch.constData();
    if (offset + content.size() <= line.size()
        && std::memcmp(line.data() + offset, content.data(), size_t(content.size())) == 0)
        return line.sliced(offset, content.size());
    return content;
}

QList<qint32> Sections::bases(qsizetype s) const
{
    const Section &section = (*this)[s];
    QList<qint32> out;
    out.reserve(section.baseCount);
    for (qint32 i = 0; i < section.baseCount; ++i)
        out.append(m_baseList[size_t(section.firstBase + i)]);
    return out;
}

void Sections::refuse(qsizetype line, const QString &text)
{
    if (!m_refusal.refused())
        m_refusal = Refusal{line, text};
}

std::shared_ptr<const Sections> Sections::read(QByteArrayView data, QByteArrayView notedKey)
{
    auto out = std::make_shared<Sections>();
    Sections &x = *out;
    x.m_data = data;
    // A section every 64 bytes at most in any real file; reserve grows if not.
    x.m_sections.reserve(size_t(data.size() / 64 + 16));
    if (!notedKey.isEmpty())
        x.m_noted.reserve(x.m_sections.capacity());
    ConfigSyntax::CommentFilter filter;
    QByteArray scratch;
    PeerBase::LineWalker reader(data.data(), data.size(), 0, 0, data.size());
    Line line;
    qsizetype lines = 0;
    // With no block comment in the file, a line whose first character after
    // blanks cannot begin a comment, a header, a directive, an escape or the
    // noted key is skipped below once a section is open: known from that
    // character alone.
    const bool plain = !hasBlockMarks(data);
    while (reader.next(&line)) {
        lines = line.index + 1;
        if (plain && !x.m_sections.empty()) {
            const char *p = line.text.data();
            const char *end = p + line.text.size();
            while (p < end && ConfigSyntax::isBlank(*p))
                ++p;
            if (p == end)
                continue;
            const char c = *p;
            if (c != ';' && c != '[' && c != '#' && c != '\\' && (notedKey.isEmpty() || folded(c) != notedKey[0]))
                continue;
        }
        const int depthBefore = filter.depth();
        QByteArrayView content = inLine(filter.filter(line.text, &scratch).content, line.text, scratch);
        x.m_blocksReach = x.m_blocksReach || filter.depth() != 0;
        if (content.isEmpty())
            continue;
        if (content[0] == '[') {
            if (!x.m_sections.empty()) {
                x.m_sections.back().end = line.index;
                x.m_sections.back().endAt = line.at;
            }
            if (!within(content, line.text)) {
                // Cut out of comments: the index keeps its own copy.
                x.m_names.push_back(content.toByteArray());
                content = x.m_names.back();
            }
            const ConfigSyntax::Header header = ConfigSyntax::parseHeader(content);
            Section section;
            section.header = line.index;
            section.at = line.at;
            section.depth = quint8(qBound(0, depthBefore, 255));
            section.name = header.name;
            if (header.problem == ConfigSyntax::Header::NoClosingBracket) {
                // No section to the reader (it refuses the file): no name either.
                section.name = QByteArrayView();
                x.refuse(line.index, QStringLiteral("в заголовке раздела нет «]»"));
            }
            else if (header.problem == ConfigSyntax::Header::NoClosingParenthesis)
                x.refuse(line.index, QStringLiteral("в заголовке раздела нет «)»"));
            if (header.hasList) {
                if (header.isTemplate())
                    section.flags |= Template;
                if (header.isAppend())
                    section.flags |= Addition;
            }
            if (header.hasList)
                x.m_itemLists.emplace_back(qint32(x.m_sections.size()), header.list);
            x.m_sections.push_back(section);
            if (!notedKey.isEmpty())
                x.m_noted.emplace_back();
            continue;
        }
        if (content[0] == '#') {
            const ConfigSyntax::Directive directive = ConfigSyntax::parseDirective(content);
            x.m_hasDirectives = x.m_hasDirectives || directive.kind != ConfigSyntax::Directive::Unknown;
            continue;
        }
        if (x.m_sections.empty()) {
            x.refuse(line.index, QStringLiteral("строка вне раздела"));
            continue;
        }
        // Only lines that can be the noted key or an escape are taken apart.
        const char c = folded(content[0]);
        if (c != '\\' && (notedKey.isEmpty() || c != notedKey[0]))
            continue;
        const ConfigSyntax::Assignment a = ConfigSyntax::parseAssignment(content);
        if (a.badEscape) {
            x.refuse(line.index, QStringLiteral("после «\\» в начале строки нет символа"));
            continue;
        }
        if (notedKey.isEmpty() || !ConfigSyntax::equalsNoCase(a.name, notedKey))
            continue;
        if (a.kind == ConfigSyntax::Assignment::Append) {
            x.m_notedAppended = true;
        } else if (a.kind != ConfigSyntax::Assignment::NoEquals && x.m_noted.back().isNull()) {
            QByteArrayView value = a.value;
            if (!within(value, data)) {
                x.m_names.push_back(value.toByteArray());
                value = x.m_names.back();
            }
            // An empty value is still a line of the key: keep it non-null.
            x.m_noted.back() = value.isNull() ? QByteArrayView("", 0) : value;
        }
    }
    x.m_lineCount = lines;
    if (!x.m_sections.empty()) {
        x.m_sections.back().end = lines;
        x.m_sections.back().endAt = data.size();
    }
    x.m_endsInComment = filter.depth() != 0; // below zero after a stray "--;"
    x.resolve();
    return out;
}

qint32 Sections::findFolded(QByteArrayView name, qint32 before, bool additionTarget, QByteArrayView filter)
{
    // A base may be any section of the name; an addition's target must fit its filter.
    auto fits = [&](qint32 s) {
        return !additionTarget || Effective::fitsAddition(*this, s, m_sections[size_t(before)].header, filter);
    };
    if (name.isEmpty()) {
        // No name to compare: the reader takes the first section that fits.
        for (qint32 s = 0; s < before; ++s) {
            if (!m_sections[size_t(s)].isAddition() && fits(s))
                return s;
        }
        return -1;
    }
    const size_t mask = m_table.size() - 1;
    for (size_t slot = foldedHash(name) & mask;; slot = (slot + 1) & mask) {
        qint32 s = m_table[slot];
        if (s < 0)
            return -1;
        if (!ConfigSyntax::equalsNoCase(m_sections[size_t(s)].name, name))
            continue;
        for (; s >= 0 && s < before; s = m_nextFolded[size_t(s)]) {
            if (fits(s))
                return s;
        }
        return -1;
    }
}

void Sections::resolve()
{
    const qint32 n = qint32(m_sections.size());
    size_t size = 16;
    while (size < 2 * size_t(n))
        size *= 2;
    m_table.assign(size, -1);
    m_nextFolded.assign(size_t(n), -1);
    m_firstFolded.assign(size_t(n), -1);
    std::vector<qint32> lastOfName(size_t(n), -1); // by the first section of a name: the last so far
    const size_t mask = size - 1;
    // A number's sections mostly follow each other under one name: only the
    // first of such a run is hashed. The slots of the runs are known first,
    // so that the table's line for a run a few ahead is on its way from
    // memory while this one is placed.
    std::vector<std::pair<qint32, quint32>> runs; // (first section of a run, its slot)
    runs.reserve(size_t(n) / 2 + 1);
    qint32 previous = -1; // the section before (no addition)
    for (qint32 s = 0; s < n; ++s) {
        const Section &section = m_sections[size_t(s)];
        if (section.isAddition())
            continue;
        if (previous < 0 || !ConfigSyntax::equalsNoCase(m_sections[size_t(previous)].name, section.name))
            runs.emplace_back(s, quint32(foldedHash(section.name) & mask));
        previous = s;
    }
    constexpr size_t kAhead = 8;
    size_t run = 0;
    previous = -1;
    for (qint32 s = 0; s < n; ++s) {
        const Section &section = m_sections[size_t(s)];
        if (section.isAddition())
            continue;
        if (run == runs.size() || runs[run].first != s) {
            const qint32 first = m_firstFolded[size_t(previous)];
            m_nextFolded[size_t(previous)] = s;
            lastOfName[size_t(first)] = s;
            m_firstFolded[size_t(s)] = first;
            previous = s;
            continue;
        }
        const size_t start = runs[run].second;
        if (run + kAhead < runs.size())
            __builtin_prefetch(&m_table[runs[run + kAhead].second]);
        ++run;
        previous = s;
        for (size_t slot = start;; slot = (slot + 1) & mask) {
            const qint32 first = m_table[slot];
            if (first < 0) {
                m_table[slot] = s;
                lastOfName[size_t(s)] = s;
                m_firstFolded[size_t(s)] = s;
                break;
            }
            if (ConfigSyntax::equalsNoCase(m_sections[size_t(first)].name, section.name)) {
                m_nextFolded[size_t(lastOfName[size_t(first)])] = s;
                lastOfName[size_t(first)] = s;
                m_firstFolded[size_t(s)] = first;
                break;
            }
        }
    }

    // In file order: a header finds only what stands before it, with the
    // templates that additions made so far.
    std::vector<qint32> lastAddition(size_t(n), -1);
    for (const std::pair<qint32, QByteArrayView> &entry : m_itemLists) {
        const qint32 s = entry.first;
        const QByteArrayView list = entry.second;
        if (list.isNull())
            continue;
        m_sections[size_t(s)].firstBase = qint32(m_baseList.size());
        bool addsTemplate = false;
        qint32 target = -1;
        ConfigSyntax::forEachItem(list, [&](const ConfigSyntax::HeaderItem &item) {
            Section &section = m_sections[size_t(s)];
            switch (item.kind) {
            case ConfigSyntax::HeaderItem::Template:
                addsTemplate = true;
                break;
            case ConfigSyntax::HeaderItem::Append:
                target = findFolded(section.name, s, true, item.text);
                if (target < 0)
                    refuse(section.header, QStringLiteral("раздел [%1] дополняет («+») раздел, которого выше нет")
                                               .arg(QString::fromUtf8(section.name)));
                break;
            case ConfigSyntax::HeaderItem::Base: {
                const qint32 base = findFolded(item.text, s, false, {});
                if (base < 0) {
                    refuse(section.header, QStringLiteral("раздел [%1] наследует раздел «%2», которого выше нет")
                                               .arg(QString::fromUtf8(section.name), QString::fromUtf8(item.text)));
                    break;
                }
                m_baseList.push_back(base);
                ++section.baseCount;
                break;
            }
            }
        });
        Section &section = m_sections[size_t(s)];
        if (!section.isAddition())
            continue;
        section.target = target;
        if (target < 0)
            continue;
        if (addsTemplate)
            m_sections[size_t(target)].flags |= Template;
        if (lastAddition[size_t(target)] < 0)
            m_sections[size_t(target)].firstAddition = s;
        else
            m_sections[size_t(lastAddition[size_t(target)])].nextAddition = s;
        lastAddition[size_t(target)] = s;
    }
    m_itemLists.clear();
    m_itemLists.shrink_to_fit();
}

ContentLine Sections::headerLine(qsizetype s) const
{
    const Section &section = (*this)[s];
    ConfigSyntax::CommentFilter filter = filterAtDepth(section.depth);
    PeerBase::LineWalker reader(m_data.data(), m_data.size(), section.header, section.at, section.endAt);
    Line line;
    reader.next(&line);
    QByteArray scratch;
    const QByteArrayView content = filter.filter(line.text, &scratch).content;
    // Names are views into the file; the header's content is taken again
    // here only for its place in the line.
    return ContentLine{line, within(content, scratch) ? inLine(content, line.text, scratch) : content, filter.depth()};
}

qint32 Sections::firstNamed(QByteArrayView name) const
{
    if (m_table.empty())
        return -1;
    const size_t mask = m_table.size() - 1;
    for (size_t slot = foldedHash(name) & mask;; slot = (slot + 1) & mask) {
        const qint32 s = m_table[slot];
        if (s < 0)
            return -1;
        if (!ConfigSyntax::equalsNoCase(m_sections[size_t(s)].name, name))
            continue;
        return sameNameFrom(s, name);
    }
}

qint32 Sections::sameNameFrom(qint32 t, QByteArrayView name) const
{
    for (; t >= 0; t = m_nextFolded[size_t(t)]) {
        if (m_sections[size_t(t)].name == name)
            return t;
    }
    return -1;
}

qint32 Sections::firstNamedAs(qint32 s) const
{
    return sameNameFrom(m_firstFolded[size_t(s)], m_sections[size_t(s)].name);
}

qint32 Sections::nextNamed(qint32 s) const
{
    return sameNameFrom(m_nextFolded[size_t(s)], m_sections[size_t(s)].name);
}

} // namespace AsteriskConfig
