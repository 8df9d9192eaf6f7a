#include "migration/PjsipSections.h"

#include <algorithm>

namespace PjsipSections {

namespace {

using PeerMapping::Object;
using PeerMapping::Option;

QByteArrayView group(QByteArrayView name)
{
    return name == "disallow" ? QByteArrayView("allow") : name;
}

// The options of full that the bases do not give already: a single value
// that differs from the bases' last one; the lines of a list option beyond
// those the bases hold (all of them, with "disallow = all" first for codecs,
// when the bases' lines are not where full's begin).
QList<Option> ownOptions(const QList<Option> &full, const QList<Option> &inherited)
{
    QList<Option> own;
    QList<QByteArrayView> done;
    for (const Option &option : full) {
        if (!PeerMapping::isListOption(option.name)) {
            const Option *base = nullptr;
            for (const Option &b : inherited) {
                if (b.name == option.name)
                    base = &b;
            }
            if (!base || base->value != option.value)
                own.append(option);
            continue;
        }
        const QByteArrayView g = group(option.name);
        if (done.contains(g))
            continue;
        done.append(g);
        QList<const Option *> mine, theirs;
        for (const Option &o : full) {
            if (group(o.name) == g)
                mine.append(&o);
        }
        for (const Option &o : inherited) {
            if (group(o.name) == g)
                theirs.append(&o);
        }
        bool prefix = theirs.size() <= mine.size();
        for (qsizetype i = 0; prefix && i < theirs.size(); ++i)
            prefix = mine[i]->name == theirs[i]->name && mine[i]->value == theirs[i]->value;
        // PJSIP adds a number's codecs to its template's: start afresh.
        if (!prefix && g == "allow" && !(mine.first()->name == "disallow" && mine.first()->value == "all"))
            own.append({"disallow", "all", option.line, false});
        for (qsizetype i = prefix ? theirs.size() : 0; i < mine.size(); ++i)
            own.append(*mine[i]);
    }
    return own;
}

} // namespace

QByteArray typeName(Object object)
{
    switch (object) {
    case PeerMapping::Endpoint:
        return QByteArrayLiteral("endpoint");
    case PeerMapping::Auth:
        return QByteArrayLiteral("auth");
    case PeerMapping::Aor:
        return QByteArrayLiteral("aor");
    default:
        return QByteArrayLiteral("identify");
    }
}

QByteArray templateName(QByteArrayView name, Object object)
{
    return name.toByteArray() + '-' + typeName(object);
}

QList<Section> render(const Source &source, const QByteArray &eol)
{
    QList<Section> sections;
    for (int o = 0; o < PeerMapping::ObjectCount; ++o) {
        const Object object = Object(o);
        if (source.isTemplate && object == PeerMapping::Identify)
            continue;
        // A number always has its endpoint and aor (the endpoint names it).
        const bool needed = object == PeerMapping::Endpoint || (!source.isTemplate && object == PeerMapping::Aor);
        if (!source.full.has(object) && !needed)
            continue;
        QList<QByteArray> bases;
        QList<Option> inherited;
        for (qsizetype i = 0; i < source.bases.size(); ++i) {
            // A template always has its endpoint; its auth and aor only when
            // it has such keys.
            if (object == PeerMapping::Identify
                || (object != PeerMapping::Endpoint && !source.baseMaps[i].has(object)))
                continue;
            bases.append(templateName(source.bases[i], object));
            inherited += source.baseMaps[i].objects[o];
        }
        QList<Option> own = ownOptions(source.full.objects[o], inherited);
        std::stable_sort(own.begin(), own.end(), [](const Option &a, const Option &b) {
            return unsigned(a.line) < unsigned(b.line); // made here (-1): last
        });

        Section section;
        section.name = source.isTemplate ? templateName(source.name, object) : source.name;
        section.object = object;
        section.isTemplate = source.isTemplate;
        QByteArray &text = section.text;
        if (object == PeerMapping::Endpoint) {
            for (const QByteArray &line : source.above)
                text += line + eol;
        }
        text += '[' + section.name + ']';
        QList<QByteArray> list;
        if (source.isTemplate)
            list.append("!");
        list += bases;
        if (!list.isEmpty())
            text += '(' + list.join(',') + ')';
        text += eol;
        text += "type = " + typeName(object) + eol;

        // A line's own comment goes with the last option made of that line.
        QHash<int, qsizetype> lastOfLine;
        for (qsizetype i = 0; i < own.size(); ++i) {
            if (own[i].own && own[i].line >= 0)
                lastOfLine.insert(own[i].line, i);
        }
        qsizetype comment = 0;
        const auto commentsBefore = [&](int line) {
            if (object != PeerMapping::Endpoint)
                return;
            while (comment < source.inside.size() && unsigned(source.inside[comment].first) < unsigned(line))
                text += source.inside[comment++].second + eol;
        };
        for (qsizetype i = 0; i < own.size(); ++i) {
            const Option &option = own[i];
            commentsBefore(option.line);
            text += option.name + " = " + option.value;
            if (option.own && option.line >= 0 && lastOfLine.value(option.line) == i) {
                const QByteArray trailing = source.trailing.value(option.line);
                if (!trailing.isEmpty())
                    text += ' ' + trailing;
            }
            text += eol;
        }
        commentsBefore(-1);
        text += eol; // a blank line after each section
        sections.append(section);
    }
    return sections;
}

} // namespace PjsipSections
