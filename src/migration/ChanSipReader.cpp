#include "migration/ChanSipReader.h"

#include "validation/ConfigSyntax.h"

#include <QHash>

using namespace PeerBase;

namespace {

QByteArray lowered(QByteArrayView name)
{
    return name.toByteArray().toLower();
}

} // namespace

struct ChanSipReader::Data {
    const PeerBase::ParsedBase *base = nullptr;
    // Per section: its effective values as they stand at the end of the
    // file, the template bases, the additions that went into it.
    QList<QList<PeerMapping::Var>> vars;
    QList<QList<qsizetype>> templateBases;
    QList<QList<qsizetype>> additions;
    // The first section of each name (letters in any case), for bases and
    // additions; the first that is neither template nor addition, for numbers.
    QHash<QByteArray, qsizetype> first;
    QHash<QByteArray, qsizetype> firstPlain;
};

// One pass in file order, as Asterisk's reader goes: a base is copied as it
// stands when the header naming it is read (later additions to it are not
// seen), an addition's lines go to the end of the first section of its name,
// "key += text" appends text to the last value of that key met so far.
ChanSipReader::ChanSipReader(const PeerBase::ParsedBase &base)
    : m_data(std::make_unique<Data>())
{
    Data &d = *m_data;
    d.base = &base;
    const qsizetype count = base.sectionCount();
    d.vars.resize(count);
    d.templateBases.resize(count);
    d.additions.resize(count);
    QByteArray scratch;
    for (qsizetype s = 0; s < count; ++s) {
        const Section &section = base.sections()[s];
        const QByteArray key = lowered(section.name);
        const bool addition = section.flags & AdditionSection;
        qsizetype target = s;
        if (addition) {
            target = d.firstPlain.value(key, -1);
            if (target < 0)
                continue; // Asterisk refuses such a file; nothing to read
            d.additions[target].append(s);
        } else {
            if (!d.first.contains(key))
                d.first.insert(key, s);
            if (!(section.flags & TemplateSection) && !d.firstPlain.contains(key))
                d.firstPlain.insert(key, s);
            ConfigSyntax::forEachItem(section.options, [&](const ConfigSyntax::HeaderItem &item) {
                if (item.kind != ConfigSyntax::HeaderItem::Base)
                    return;
                const qsizetype b = d.first.value(lowered(item.text), -1);
                if (b < 0 || b == s)
                    return;
                for (PeerMapping::Var v : d.vars[b]) {
                    v.own = false;
                    d.vars[s].append(v);
                }
                if (base.sections()[b].flags & TemplateSection)
                    d.templateBases[s].append(b);
            });
        }
        QList<PeerMapping::Var> &vars = d.vars[target];
        ConfigSyntax::CommentFilter filter;
        for (const Line &line : base.bodyLines(section)) {
            const QByteArrayView content = filter.filter(line.text, &scratch).content;
            if (content.isEmpty() || content[0] == '#' || content[0] == '[')
                continue;
            const ConfigSyntax::Assignment a = ConfigSyntax::parseAssignment(content);
            if (a.kind == ConfigSyntax::Assignment::NoEquals || a.name.isEmpty())
                continue;
            if (a.kind == ConfigSyntax::Assignment::Append) {
                PeerMapping::Var *last = nullptr;
                for (PeerMapping::Var &v : vars) {
                    if (v.name == a.name)
                        last = &v;
                }
                if (last) {
                    last->value += a.value.toByteArray();
                    continue;
                }
            }
            vars.append({a.name.toByteArray(), a.value.toByteArray(), int(line.index), true});
        }
    }
}

ChanSipReader::~ChanSipReader() = default;

qsizetype ChanSipReader::numberSection(QByteArrayView number) const
{
    return m_data->firstPlain.value(lowered(number), -1);
}

QList<qsizetype> ChanSipReader::templateBases(qsizetype s) const
{
    return m_data->templateBases.value(s);
}

QList<PeerMapping::Var> ChanSipReader::vars(qsizetype s) const
{
    return m_data->vars.value(s);
}

QList<qsizetype> ChanSipReader::ownSections(qsizetype s) const
{
    return QList<qsizetype>{s} + m_data->additions.value(s);
}
