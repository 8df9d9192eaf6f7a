#include "peers/EffectiveValues.h"

#include <QRegularExpression>

#include <optional>

namespace Effective {

using AsteriskConfig::ContentLine;
using AsteriskConfig::Sections;

namespace {

bool within(QByteArrayView part, QByteArrayView whole)
{
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// The text after the "=" of "name += text", as the reader appends it: every
// character, blanks after the "=" included (the line's own end is stripped).
QByteArrayView appendedText(QByteArrayView content, const ConfigSyntax::Assignment &a)
{
    const char *p = a.name.data() + a.name.size();
    const char *end = content.data() + content.size();
    while (p < end && *p != '=')
        ++p;
    return p < end ? QByteArrayView(p + 1, end - (p + 1)) : QByteArrayView();
}

void addOwnLines(const Sections &sections, qsizetype s, Variables *vars)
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
                for (qsizetype i = list.size() - 1; i >= 0 && replace < 0; --i) {
                    if (list[i].name == a.name)
                        replace = i;
                }
                if (replace >= 0) {
                    QByteArray joined = list[replace].value.toByteArray() + appendedText(content, a).toByteArray();
                    const QByteArrayView stripped = ConfigSyntax::strip(joined);
                    const QByteArray value = stripped.toByteArray();
                    // The reader rewrites the first variable of that name and
                    // value (letters in any case), which is most often the same one.
                    const Variable old = list[replace];
                    qsizetype target = replace;
                    for (qsizetype i = 0; i < list.size(); ++i) {
                        if (ConfigSyntax::equalsNoCase(list[i].name, old.name)
                            && (old.value.isEmpty() || ConfigSyntax::equalsNoCase(list[i].value, old.value))) {
                            target = i;
                            break;
                        }
                    }
                    list[target].value = vars->keep(QByteArrayView(value), QByteArrayView());
                    list[target].appended = true;
                    return;
                }
            }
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

void inherit(const Sections &sections, qsizetype from, qsizetype cutoff, Variables *vars)
{
    const Variables base = at(sections, from, cutoff);
    for (Variable v : base.list()) {
        v.name = vars->keep(v.name, sections.data());
        v.value = vars->keep(v.value, sections.data());
        v.inherited = true;
        vars->add(v);
    }
}

} // namespace

QByteArrayView Variables::keep(QByteArrayView bytes, QByteArrayView file)
{
    if (bytes.isEmpty() || (!file.isNull() && within(bytes, file)))
        return bytes;
    m_held.push_back(bytes.toByteArray());
    return m_held.back();
}

const Variable *Variables::last(QByteArrayView name) const
{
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
    const AsteriskConfig::Section &section = sections[s];
    for (const qint32 base : sections.bases(s))
        inherit(sections, base, section.header, &vars);
    addOwnLines(sections, s, &vars);
    for (qint32 a = section.firstAddition; a >= 0 && sections[a].header < cutoff; a = sections[a].nextAddition) {
        for (const qint32 base : sections.bases(a))
            inherit(sections, base, sections[a].header, &vars);
        addOwnLines(sections, a, &vars);
    }
    return vars;
}

Variables of(const Sections &sections, qsizetype s)
{
    return at(sections, s, sections.lineCount());
}

bool fitsAddition(const Sections &sections, qsizetype s, qsizetype cutoff, QByteArrayView filter)
{
    const bool isTemplate = sections[s].isTemplate();
    if (filter.isEmpty())
        return !isTemplate;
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
        const QRegularExpression nameRe(QString::fromUtf8(name));
        const QRegularExpression valueRe(QString::fromUtf8(value));
        if (!nameRe.isValid() || !valueRe.isValid())
            return false;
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
