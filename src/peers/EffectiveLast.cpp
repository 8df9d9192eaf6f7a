#include "peers/EffectiveValues.h"

#include <QVarLengthArray>

namespace Effective {

using AsteriskConfig::ContentLine;
using AsteriskConfig::Sections;

namespace {

enum class Seek { Found, None, Appended };

// The last line of section s itself that sets the name, as the full reading
// takes its lines (Appended: a "+=" of that name stands in it).
Seek ownLast(const Sections &sections, qsizetype s, QByteArrayView name, bool inherited, Variables *out)
{
    const QByteArrayView file = sections.data();
    bool appended = false;
    bool found = false;
    Variable last;
    sections.forEachLine(
        s,
        [&](const ContentLine &l) {
            const QByteArrayView content = l.content;
            if (appended || content.isEmpty() || content[0] == '[' || content[0] == '#')
                return;
            // Unescaped, a name begins where the content does: a line whose
            // first letter differs cannot set the name.
            if (name.isEmpty() || (content[0] != '\\' && !ConfigSyntax::equalsNoCase(content.first(1), name.first(1))))
                return;
            const ConfigSyntax::Assignment a = ConfigSyntax::parseAssignment(content);
            if (a.badEscape || a.kind == ConfigSyntax::Assignment::NoEquals || a.name.isEmpty()
                || !ConfigSyntax::equalsNoCase(a.name, name))
                return;
            if (a.kind == ConfigSyntax::Assignment::Append) {
                appended = true;
                return;
            }
            // Views into the file, or bytes that last for this line only (kept).
            found = true;
            last = Variable();
            last.name = out->keep(a.name, file);
            last.value = out->keep(a.value, file);
            last.line = l.line.index;
            last.at = l.line.at;
            last.section = qint32(s);
            last.inherited = inherited;
            last.object = a.kind == ConfigSyntax::Assignment::Object;
        },
        true);
    if (appended)
        return Seek::Appended;
    if (!found)
        return Seek::None;
    out->add(last);
    return Seek::Found;
}

// The full reading's order backwards: the additions above the cutoff from
// the last (each its own lines, then its bases from the last), the section's
// own lines, then its bases from the last, each as it stood at the header.
Seek seekLast(const Sections &sections, qsizetype s, qsizetype cutoff, QByteArrayView name, bool inherited,
              Variables *out)
{
    const AsteriskConfig::Section &section = sections[s];
    QVarLengthArray<qint32, 4> additions;
    for (qint32 a = section.firstAddition; a >= 0 && sections[a].header < cutoff; a = sections[a].nextAddition)
        additions.append(a);
    auto inBases = [&](qsizetype of) {
        for (qint32 i = sections[of].baseCount - 1; i >= 0; --i) {
            const Seek r = seekLast(sections, sections.base(of, i), sections[of].header, name, true, out);
            if (r != Seek::None)
                return r;
        }
        return Seek::None;
    };
    for (qsizetype k = additions.size() - 1; k >= 0; --k) {
        Seek r = ownLast(sections, additions[k], name, inherited, out);
        if (r == Seek::None)
            r = inBases(additions[k]);
        if (r != Seek::None)
            return r;
    }
    const Seek r = ownLast(sections, s, name, inherited, out);
    return r != Seek::None ? r : inBases(s);
}

} // namespace

Variables lastOnly(const Sections &sections, qsizetype s, QByteArrayView name)
{
    Variables out;
    if (seekLast(sections, s, sections.lineCount(), name, false, &out) != Seek::Appended)
        return out;
    Variables full;
    const Variables all = of(sections, s);
    if (const Variable *v = all.last(name)) {
        Variable kept = *v;
        kept.name = full.keep(kept.name, sections.data());
        kept.value = full.keep(kept.value, sections.data());
        full.add(kept);
    }
    return full;
}

} // namespace Effective
