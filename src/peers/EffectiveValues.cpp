/*
 * Builds what a section holds after the file is read. collect reads each base as it stood at the
 * section's header (recursively), then the section's own lines, then every addition whose header
 * lies before the cutoff, with that addition's bases and lines. addOwnLines turns each assignment
 * into a Variable and applies "+=" to an earlier one. A Variables holds views into the file's
 * bytes or copies made by keep. Copies reads each addition-free base once, and fitsAddition tests
 * an addition's filter against the section as read up to the addition's header.
 */
#include "peers/EffectiveValues.h"

#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace Effective {

using AsteriskConfig::ContentLine;
using AsteriskConfig::Sections;

namespace {

// True when part's bytes lie wholly inside whole's; keep uses this to tell views of the file from
// bytes that must be copied.
bool within(QByteArrayView part, QByteArrayView whole)
{
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// The text after the "=" of "name += text", as the reader appends it: every
// character, blanks after the "=" included (the line's own end is stripped).
QByteArrayView appendedText(QByteArrayView content, const ConfigSyntax::Assignment &a)
{
    // The name ends before the "+", so the first "=" after it belongs to "+=". For "allow += alaw"
    // the text is " alaw", with the blank kept until the joined value is stripped; with no "=" the
    // text is empty.
    const char *p = a.name.data() + a.name.size();
    const char *end = content.data() + content.size();
    while (p < end && *p != '=')
        ++p;
    return p < end ? QByteArrayView(p + 1, end - (p + 1)) : QByteArrayView();
}

// Adds section s's own lines to the variables from `floor` on (those below
// belong to what the section is copied into: "+=" never reaches them).
void addOwnLines(const Sections &sections, qsizetype s, Variables *vars, qsizetype floor)
{
    const QByteArrayView file = sections.data();
    sections.forEachLine(
        s,
        [&](const ContentLine &l) {
            const QByteArrayView content = l.content;
            if (content.isEmpty() || content[0] == '[' || content[0] == '#')
                return;
            const ConfigSyntax::Assignment a = ConfigSyntax::parseAssignment(content);
            if (a.badEscape || a.kind == ConfigSyntax::Assignment::NoEquals || a.name.isEmpty())
                return;
            QList<Variable> &list = vars->list();
            if (a.kind == ConfigSyntax::Assignment::Append) {
                // The last variable of exactly that name takes the text.
                qsizetype replace = -1;
                // Only variables from floor on are searched, and names are compared byte for byte
                // here, while the target rewritten below is found ignoring letter case.
                for (qsizetype i = list.size() - 1; i >= floor && replace < 0; --i) {
                    if (list[i].name == a.name)
                        replace = i;
                }
                if (replace >= 0) {
                    // Example: an earlier "allow = ulaw" and a line "allow +=,alaw" join to
                    // "ulaw,alaw".
                    QByteArray joined = list[replace].value.toByteArray() + appendedText(content, a).toByteArray();
                    const QByteArrayView stripped = ConfigSyntax::strip(joined);
                    const QByteArray value = stripped.toByteArray();
                    // The reader rewrites the first variable of that name and
                    // value (letters in any case), which is most often the same one.
                    const Variable old = list[replace];
                    qsizetype target = replace;
                    for (qsizetype i = floor; i < list.size(); ++i) {
                        if (ConfigSyntax::equalsNoCase(list[i].name, old.name)
                            && (old.value.isEmpty() || ConfigSyntax::equalsNoCase(list[i].value, old.value))) {
                            target = i;
                            break;
                        }
                    }
                    // With a null file, keep copies the local joined bytes into the held list, so
                    // the view outlives this lambda.
                    list[target].value = vars->keep(QByteArrayView(value), QByteArrayView());
                    list[target].appended = true;
                    return;
                }
            }
            // A "+=" with no earlier variable of that exact name from floor on also reaches this
            // point: it is added as a plain variable holding its own text.
            Variable v;
            v.name = vars->keep(a.name, file);
            v.value = vars->keep(a.value, file);
            v.line = l.line.index;
            v.at = l.line.at;
            v.section = qint32(s);
            v.object = a.kind == ConfigSyntax::Assignment::Object;
            vars->add(v);
        },
        true);
}

// Section s's variables as they stood when line `cutoff` was read, added
// after those already there (from `floor` on, what s's own "+=" may reach).
void collect(const Sections &sections, qsizetype s, qsizetype cutoff, Variables *vars, qsizetype floor,
             Copies *copies)
{
    const AsteriskConfig::Section &section = sections[s];
    auto inherit = [&](qint32 from, qsizetype at) {
        QList<Variable> &list = vars->list();
        const qsizetype start = list.size();
        // What a copied section hands down is its own block of the list:
        // its "+=" reach no further back.
        if (const Variables *known = copies ? copies->handedDown(sections, from) : nullptr)
            list.append(known->list());
        else
            collect(sections, from, at, vars, start, copies);
        for (qsizetype i = start; i < list.size(); ++i)
            list[i].inherited = true;
    };
    // Bases are read at this section's header, so their additions placed after that header do not
    // reach here.
    for (qint32 i = 0; i < section.baseCount; ++i)
        inherit(sections.base(s, i), section.header);
    addOwnLines(sections, s, vars, floor);
    // The addition chain is followed until the first addition whose header is at or after the
    // cutoff.
    for (qint32 a = section.firstAddition; a >= 0 && sections[a].header < cutoff; a = sections[a].nextAddition) {
        for (qint32 i = 0; i < sections[a].baseCount; ++i)
            inherit(sections.base(a, i), sections[a].header);
        addOwnLines(sections, a, vars, floor);
    }
}

// A filter's expression, compiled once per thread: a file names the same
// few filters on every addition.
QRegularExpression compiled(QByteArrayView pattern)
{
    // Once the cache holds 64 patterns it is emptied whole, which bounds its size. Invalid
    // patterns are cached too and are rejected by the caller.
    thread_local QHash<QByteArray, QRegularExpression> known;
    const QByteArray key = pattern.toByteArray();
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    if (known.size() >= 64)
        known.clear();
    return *known.insert(key, QRegularExpression(QString::fromUtf8(pattern)));
}

} // namespace

QByteArrayView Variables::keep(QByteArrayView bytes, QByteArrayView file)
{
    // Empty bytes and views inside the file are returned as they are. Other bytes are copied into
    // m_held, and the returned view points at that copy.
    if (bytes.isEmpty() || (!file.isNull() && within(bytes, file)))
        return bytes;
    m_held.append(bytes.toByteArray());
    return m_held.constLast();
}

const Variable *Variables::last(QByteArrayView name) const
{
    // last searches backward and first searches forward; both ignore letter case.
    for (qsizetype i = m_list.size() - 1; i >= 0; --i) {
        if (ConfigSyntax::equalsNoCase(m_list[i].name, name))
            return &m_list[i];
    }
    return nullptr;
}

const Variable *Variables::first(QByteArrayView name) const
{
    for (const Variable &v : m_list) {
        if (ConfigSyntax::equalsNoCase(v.name, name))
            return &v;
    }
    return nullptr;
}

QByteArrayView Variables::value(QByteArrayView name) const
{
    const Variable *v = last(name);
    return v ? v->value : QByteArrayView();
}

QList<QByteArrayView> Variables::values(QByteArrayView name) const
{
    QList<QByteArrayView> out;
    for (const Variable &v : m_list) {
        if (ConfigSyntax::equalsNoCase(v.name, name))
            out.append(v.value);
    }
    return out;
}

Variables at(const Sections &sections, qsizetype s, qsizetype cutoff)
{
    Variables vars;
    vars.list().reserve(32);
    // No Copies is used here, so every copied section is read again at the header of the section
    // that copies it.
    collect(sections, s, cutoff, &vars, 0, nullptr);
    return vars;
}

Variables of(const Sections &sections, qsizetype s, Copies *copies)
{
    Variables vars;
    readInto(sections, s, &vars, copies);
    return vars;
}

void readInto(const Sections &sections, qsizetype s, Variables *into, Copies *copies)
{
    into->clear();
    if (into->list().capacity() < 32)
        into->list().reserve(32);
    collect(sections, s, sections.lineCount(), into, 0, copies);
}

const Variables *Copies::handedDown(const Sections &sections, qint32 s)
{
    // The caller then collects such a section directly instead of using a cached block.
    if (sections[s].firstAddition >= 0)
        return nullptr;
    // The slot is made on first lookup and filled once. collect may add entries to m_known while
    // this one is being filled, and unordered_map keeps references to its elements across such
    // inserts.
    std::unique_ptr<Variables> &known = m_known[s];
    if (!known) {
        known = std::make_unique<Variables>();
        // Read at s's own header with this Copies, so the bases of s are cached as well. Every
        // entry is marked inherited, since the block is only ever handed down.
        collect(sections, s, sections[s].header, known.get(), 0, this);
        for (Variable &v : known->list())
            v.inherited = true;
    }
    return known.get();
}

bool fitsAddition(const Sections &sections, qsizetype s, qsizetype cutoff, QByteArrayView filter)
{
    const bool isTemplate = sections[s].isTemplate();
    if (filter.isEmpty())
        return !isTemplate;
    // Every "key=value" piece must be satisfied, and found counts those that are. A malformed
    // piece, a "restrict" on a non-template or an unknown TEMPLATES value leaves found short of
    // expressions. Example: "type=endpoint&TEMPLATES=include" on a template with a variable type =
    // endpoint counts 2 of 2 and passes.
    int expressions = 0;
    int found = 0;
    bool templateOk = false;
    std::optional<Variables> vars;
    for (const QByteArrayView part : ConfigSyntax::split(filter, '&')) {
        ++expressions;
        const QList<QByteArrayView> pieces = ConfigSyntax::split(ConfigSyntax::strip(part), '=');
        if (pieces.size() < 2)
            break;
        const QByteArrayView name = ConfigSyntax::strip(pieces[0]);
        const QByteArrayView value = ConfigSyntax::strip(pieces[1]);
        if (name == "TEMPLATES") {
            if (ConfigSyntax::equalsNoCase(value, "include")) {
                templateOk = templateOk || isTemplate;
                ++found;
            } else if (ConfigSyntax::equalsNoCase(value, "restrict")) {
                if (!isTemplate)
                    break;
                templateOk = true;
                ++found;
            }
            continue;
        }
        const QRegularExpression nameRe = compiled(name);
        const QRegularExpression valueRe = compiled(value);
        // An invalid expression makes the whole filter fail.
        if (!nameRe.isValid() || !valueRe.isValid())
            return false;
        // The section is read once, and only when a piece other than TEMPLATES needs it.
        if (!vars)
            vars = at(sections, s, cutoff);
        for (const Variable &v : vars->list()) {
            if (nameRe.match(QString::fromUtf8(v.name)).hasMatch() && valueRe.match(QString::fromUtf8(v.value)).hasMatch()) {
                ++found;
                break;
            }
        }
    }
    return found == expressions && (!isTemplate || templateOk);
}

QList<QByteArrayView> commaList(QByteArrayView value)
{
    QList<QByteArrayView> out;
    for (const QByteArrayView part : ConfigSyntax::split(value, ',')) {
        const QByteArrayView name = ConfigSyntax::strip(part);
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}

} // namespace Effective
