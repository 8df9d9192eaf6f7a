// The reader's part of the check, shared by the three kinds of file: lines,
// comments, headers with their template lists, directives and #include,
// "name = value" lines, as Asterisk's configuration reader takes them.
#include "validation/CheckRun.h"

#include "app/TextFile.h"
#include "validation/FilterPattern.h"
#include "validation/LineScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUtf8StringView>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <glob.h>

namespace ConfigCheck {

using namespace ConfigSyntax;

struct CheckRun::FileRead {
    quint32 file = 0;
    int depth = 0; // of #include
    quint32 nextLine = 1;
    CommentFilter comments;
    QByteArray carry; // the unfinished last line of the pieces so far
    bool first = true;
    bool loneCrSaid = false;
    quint32 commentOpened = 0; // where the block comment still open began
};

CheckRun::CheckRun(Kind k, Options o)
    : kind(k)
    , options(std::move(o))
    , m_main(std::make_unique<FileRead>())
{
    files.append(QString());
    m_cp1251.append(false);
    switch (kind) {
    case Kind::Sip:
        m_rules = makeSipRules(*this);
        break;
    case Kind::Pjsip:
        m_rules = makePjsipRules(*this);
        break;
    case Kind::Dialplan:
        m_rules = makeDialplanRules(*this);
        break;
    }
}

CheckRun::~CheckRun() = default;

void CheckRun::add(Place place, Rule rule, QByteArrayView a, QByteArrayView b, QByteArrayView c, quint32 related)
{
    m_findings.append({place, rule, a.toByteArray(), b.toByteArray(), c.toByteArray(), related});
}

bool CheckRun::contextMissing(QByteArrayView context)
{
    if (!options.dialplan || !options.dialplan->complete)
        return false;
    // A base names a few contexts many times over.
    if (const bool *missing = m_contextAnswers.find(context))
        return *missing;
    const bool missing = !options.dialplan->names.contains(QByteArray::fromRawData(context.data(), context.size()));
    m_contextAnswers.put(context, missing);
    return missing;
}

void CheckRun::expect(qsizetype size)
{
    // Section names and what the rules keep of values take a fraction of
    // the file: room for them at once instead of copies as they grow.
    names.reserve(size / 8);
}

void CheckRun::feed(QByteArrayView piece)
{
    FileRead &f = *m_main;
    if (!f.carry.isEmpty()) {
        const qsizetype nl = indexOf(piece, '\n');
        if (nl < 0) {
            f.carry.append(piece.data(), piece.size());
            return;
        }
        f.carry.append(piece.data(), nl + 1);
        block(f, f.carry);
        f.carry.resize(0);
        piece = piece.sliced(nl + 1);
    }
    const qsizetype last = piece.lastIndexOf('\n');
    if (last >= 0)
        block(f, piece.first(last + 1));
    f.carry.append(piece.data() + last + 1, piece.size() - last - 1);
}

// Whole lines, each ended by LF (the last one may lack it at the end of a file).
void CheckRun::block(FileRead &file, QByteArrayView lines)
{
    // Inlined: this runs for every line of the file.
    LineScan::scan(lines, [&](const LineScan::Line &l) __attribute__((always_inline)) {
        // A line end never falls inside a UTF-8 character: the lines with
        // bytes above 0x7F tell the file's encoding.
        if (l.high && !m_cp1251[file.file] && !QUtf8StringView(l.data, l.size).isValidUtf8())
            m_cp1251[file.file] = true;
        if (l.special || file.first || l.size > kMaxLineLength || file.comments.depth() != 0) {
            line(file, QByteArrayView(l.data, l.size));
            return;
        }
        // Nothing to cut: the content is the line without its blanks.
        const Place place{file.file, file.nextLine++};
        const QByteArrayView raw(l.data, l.size);
        // "name=value" whose name the rules have no use for here: the most
        // common line by far.
        if (plainClass >= 0 && l.equals > 0 && m_current >= 0 && !isBlank(l.data[0]) && l.data[0] != '['
            && l.data[0] != '#' && l.data[0] != '\\' && !isBlank(l.data[l.equals - 1]) && l.data[l.equals - 1] != '+'
            && plainNames.contains(QByteArrayView(l.data, l.equals), plainClass))
            return;
        const QByteArrayView content = strip(raw);
        if (content.isEmpty())
            return;
        const char first = content[0];
        if (first == '[') {
            header(content, place);
        } else if (first == '#') {
            directive(content, place, file.depth);
        } else if (m_current >= 0 && l.equals > 0 && first != '\\' && first != '=' && l.data[l.equals - 1] != '+') {
            // "name = value" in a section, the most common line by far: split
            // where the scan found the "=" (parseAssignment does the same).
            const char *nameEnd = l.data + l.equals;
            while (isBlank(nameEnd[-1]))
                --nameEnd;
            Assignment a;
            a.name = QByteArrayView(content.data(), nameEnd - content.data());
            const char *value = l.data + l.equals + 1;
            const char *end = content.data() + content.size();
            a.kind = Assignment::Set;
            if (value < end && *value == '>') {
                a.kind = Assignment::Object;
                ++value;
            }
            a.value = strip(QByteArrayView(value, end - value));
            m_rules->assignment(quint32(m_current), a, place);
        } else {
            assignment(content, place, l.equals < 0 ? -1 : l.equals - (content.data() - raw.data()));
        }
    });
}

void CheckRun::line(FileRead &file, QByteArrayView raw)
{
    // Asterisk ends a line at LF only; the editor also at a lone CR, which
    // makes more lines of one here.
    const Place place{file.file, file.nextLine};
    const qsizetype body = raw.endsWith('\r') ? raw.size() - 1 : raw.size();
    quint32 loneCrs = 0;
    for (const char *p = raw.data(), *end = raw.data() + body;
         (p = static_cast<const char *>(std::memchr(p, '\r', size_t(end - p)))); ++p)
        ++loneCrs;
    file.nextLine += 1 + loneCrs;
    if (loneCrs && !file.loneCrSaid) {
        add(place, Rule::LoneCr);
        file.loneCrSaid = true;
    }
    if (file.first) {
        file.first = false;
        if (raw.startsWith("\xEF\xBB\xBF"))
            raw = raw.sliced(3);
    }
    if (const void *nul = std::memchr(raw.data(), 0, size_t(raw.size()))) {
        add(place, Rule::NulByte);
        raw = raw.first(static_cast<const char *>(nul) - raw.data());
    }
    if (raw.size() > kMaxLineLength) {
        add(place, Rule::LongLine, raw.first(64));
        return;
    }
    const int before = file.comments.depth();
    const CommentFilter::Line l = file.comments.filter(raw, &m_scratch);
    const int after = file.comments.depth();
    if (l.strayEnd)
        add(place, Rule::StrayCommentEnd);
    if (after > 0 && before <= 0)
        file.commentOpened = place.line;
    const QByteArrayView content = l.content;
    if (content.isEmpty())
        return;
    if (content[0] == '[')
        header(content, place);
    else if (content[0] == '#')
        directive(content, place, file.depth);
    else
        assignment(content, place, -1);
}

void CheckRun::endOfFile(FileRead &file)
{
    if (!file.carry.isEmpty()) {
        const QByteArray last = std::move(file.carry);
        file.carry = QByteArray();
        block(file, last);
    }
    if (file.comments.depth() > 0)
        add({file.file, file.commentOpened}, Rule::UnclosedComment);
}

void CheckRun::switchTo(qint64 section)
{
    plainClass = -1;
    if (m_current >= 0 && m_current != section)
        m_rules->closed(quint32(m_current));
    m_current = section;
}

void CheckRun::header(QByteArrayView content, Place place)
{
    const Header h = parseHeader(content);
    if (h.problem != Header::None) {
        add(place, h.problem == Header::NoClosingBracket ? Rule::UnclosedHeader : Rule::UnclosedList, content);
        switchTo(kBroken);
        return;
    }
    const QByteArrayView ignored = strip(h.ignored);
    if (!ignored.isEmpty())
        add(place, ignored[0] == '(' ? Rule::ListAfterBlank : Rule::IgnoredAfterHeader, h.name, ignored);
    if (!h.name.isEmpty() && (isBlank(h.name.front()) || isBlank(h.name.back())))
        add(place, Rule::BlankAtNameEdge, h.name);

    bool isTemplate = false;
    bool failed = false;
    qint64 target = kNone;
    QVarLengthArray<quint32, 4> bases;
    if (h.hasList) {
        forEachItem(h.list, [&](const HeaderItem &item) {
            if (item.kind == HeaderItem::Template) {
                isTemplate = true;
            } else if (item.kind == HeaderItem::Append) {
                target = findAppendTarget(h.name, item.text);
                if (target < 0) {
                    add(place, Rule::AppendToMissing, h.name, item.text);
                    failed = true;
                }
            } else {
                const qint64 base = findBase(item.text);
                if (base < 0) {
                    add(place, Rule::MissingBase, item.text, h.name);
                    failed = true;
                } else {
                    bases.append(quint32(base));
                }
            }
        });
    }
    if (target >= 0) {
        // The lines that follow go to the earlier section.
        switchTo(target);
        m_rules->reopened(quint32(target));
        return;
    }
    if (failed && h.isAppend()) {
        switchTo(kBroken);
        return;
    }
    switchTo(kNone);
    const quint32 s = quint32(sections.size());
    const NameRef name = names.add(h.name);
    Section *section = new (sections.appendSlot()) Section;
    section->name = name;
    section->place = place;
    section->isTemplate = isTemplate;
    for (const quint32 base : bases)
        m_rules->inherit(s, base);
    m_current = s;
    m_rules->opened(s);
}

qint64 CheckRun::findBase(QByteArrayView name)
{
    // Any earlier section, template or not; an empty name stands for the first.
    if (name.isEmpty())
        return sections.isEmpty() ? -1 : 0;
    if (const quint32 *known = m_bases.find(name))
        return *known;
    indexAll();
    qint64 found = -1;
    index.candidates(hashNoCase(name), [&](quint32 s) {
        if (!equalsNoCase(this->name(s), name))
            return false;
        found = s;
        return true;
    });
    if (found >= 0)
        m_bases.put(name, quint32(found));
    return found;
}

qint64 CheckRun::findAppendTarget(QByteArrayView name, QByteArrayView filter)
{
    // The reader takes the first section of that name that is no template
    // (unless the filter has TEMPLATES=include or restrict) and whose lines
    // match each "name=value" of the filter as regular expressions. Of the
    // lines only the section's type is kept here: an expression whose name
    // matches "type" is decided by it, any other is taken as matching.
    const auto matches = [&](quint32 s) {
        const Section &section = sections[s];
        if (!name.isEmpty() && !equalsNoCase(this->name(s), name))
            return false;
        if (filter.isEmpty())
            return !section.isTemplate;
        bool templateOk = false;
        for (const QByteArrayView expression : split(filter, '&')) {
            const qsizetype eq = indexOf(expression, '=');
            if (eq < 0)
                return false;
            const QByteArrayView key = strip(expression.first(eq));
            QByteArrayView value = expression.sliced(eq + 1);
            if (const qsizetype next = indexOf(value, '='); next >= 0)
                value = value.first(next);
            value = strip(value);
            if (key == "TEMPLATES") {
                if (equalsNoCase(value, "include")) {
                    templateOk |= section.isTemplate;
                } else if (equalsNoCase(value, "restrict")) {
                    if (!section.isTemplate)
                        return false;
                    templateOk = true;
                }
                continue;
            }
            const QByteArrayView type = m_rules->typeText(s);
            if (filterMatches(key, "type") && !(!type.isEmpty() && filterMatches(value, type)))
                return false;
        }
        return !section.isTemplate || templateOk;
    };
    if (name.isEmpty()) {
        for (qsizetype s = 0; s < sections.size(); ++s) {
            if (matches(quint32(s)))
                return s;
        }
        return -1;
    }
    qint64 found = -1;
    indexAll();
    index.candidates(hashNoCase(name), [&](quint32 s) {
        if (!matches(s))
            return false;
        found = s;
        return true;
    });
    return found;
}

void CheckRun::directive(QByteArrayView content, Place place, int depth)
{
    const Directive d = parseDirective(content);
    if (d.kind == Directive::Unknown) {
        add(place, Rule::UnknownDirective, d.word);
        return;
    }
    if (d.kind == Directive::Exec) {
        incomplete = true;
        add(place, Rule::ExecNotChecked, d.argument);
        return;
    }
    if (d.argument.isEmpty()) {
        add(place, Rule::DirectiveWithoutArgument, d.word);
        return;
    }
    include(d, place, depth);
}

void CheckRun::include(const Directive &d, Place place, int depth)
{
    if (options.includes == Options::Includes::NotChecked) {
        incomplete = true;
        if (!m_includesSaid)
            add(place, Rule::IncludesNotChecked);
        m_includesSaid = true;
        return;
    }
    if (depth >= kMaxIncludeDepth) {
        add(place, Rule::IncludeTooDeep, d.argument);
        return;
    }
    QString path = QFile::decodeName(d.argument.toByteArray());
    if (QDir::isRelativePath(path))
        path = QDir(options.folder.isEmpty() ? QStringLiteral(".") : options.folder).filePath(path);
    // Asterisk expands the name as a shell pattern; a name that matches
    // nothing it can read counts as missing.
    QStringList candidates;
    if (path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?')) || path.contains(QLatin1Char('['))
        || path.contains(QLatin1Char('{'))) {
        glob_t matches{};
        if (::glob(QFile::encodeName(path).constData(), GLOB_NOMAGIC | GLOB_BRACE, nullptr, &matches) == 0) {
            for (size_t i = 0; i < matches.gl_pathc; ++i)
                candidates.append(QFile::decodeName(matches.gl_pathv[i]));
        }
        globfree(&matches);
    } else {
        candidates.append(path);
    }
    QList<QPair<QString, QByteArray>> read;
    for (const QString &candidate : std::as_const(candidates)) {
        QByteArray bytes;
        if ((TextFile::hasReadHook() || QFileInfo(candidate).isFile()) && TextFile::readAll(candidate, &bytes))
            read.append({candidate, bytes});
    }
    if (read.isEmpty()) {
        if (d.kind == Directive::Include)
            add(place, Rule::IncludeMissing, d.argument);
        return;
    }
    for (const auto &[file, bytes] : std::as_const(read)) {
        FileRead nested;
        nested.file = quint32(files.size());
        nested.depth = depth + 1;
        files.append(file);
        m_cp1251.append(false);
        // The included lines start in the includer's section; after them the
        // includer's lines go on in its own section, whatever the included
        // file opened.
        const qint64 own = m_current;
        nested.carry = bytes;
        endOfFile(nested);
        if (m_current != own) {
            switchTo(own);
            if (own >= 0)
                m_rules->reopened(quint32(own));
        }
    }
}

void CheckRun::assignment(QByteArrayView content, Place place, qsizetype equals)
{
    if (m_current == kNone) {
        if (!m_beforeSectionSaid)
            add(place, Rule::LineBeforeSection, content);
        m_beforeSectionSaid = true;
        return;
    }
    if (m_current == kBroken)
        return;
    const Assignment a = parseAssignment(content, equals);
    if (a.badEscape) {
        add(place, Rule::BadEscape, content);
        return;
    }
    if (a.kind == Assignment::NoEquals) {
        add(place, Rule::NotAssignment, content);
        return;
    }
    if (a.name.isEmpty()) {
        add(place, Rule::NoName, content);
        return;
    }
    m_rules->assignment(quint32(m_current), a, place);
}

Report CheckRun::finish()
{
    endOfFile(*m_main);
    switchTo(kNone);
    m_rules->finish();

    // File order (by file, then line), the findings of one line in the order
    // they were made: a small record per finding is sorted, not the findings.
    struct Order {
        quint32 file;
        quint32 line;
        quint32 index;
        bool operator<(const Order &o) const
        {
            return file != o.file ? file < o.file : line != o.line ? line < o.line : index < o.index;
        }
    };
    std::vector<Order> order;
    order.reserve(size_t(m_findings.size()));
    for (qsizetype i = 0; i < m_findings.size(); ++i)
        order.push_back({m_findings[i].place.file, m_findings[i].place.line, quint32(i)});
    // Mostly in order already: the rules say most findings as the lines come.
    if (!std::is_sorted(order.begin(), order.end()))
        std::sort(order.begin(), order.end());
    Report report;
    report.findings.reserve(m_findings.size());
    for (const Order &o : order) {
        const PendingFinding &f = m_findings[o.index];
        Finding out;
        out.file = files[f.place.file];
        out.line = int(f.place.line);
        out.severity = severityOf(f.rule);
        out.text = findingText(f, m_cp1251[f.place.file]);
        out.key.reserve(f.a.size() + f.b.size() + f.c.size() + 3);
        out.key.append(char(f.rule)).append(f.a).append('\0').append(f.b).append('\0').append(f.c);
        report.findings.append(std::move(out));
    }
    report.contexts = contexts;
    report.contexts.complete = !incomplete;
    return report;
}

} // namespace ConfigCheck
