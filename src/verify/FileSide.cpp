#include "verify/FileSide.h"

#include "peers/ParsedBase.h"
#include "validation/ConfigSyntax.h"

namespace Verify {

namespace {

// The variables a section's own lines set, in order.
void addOwnLines(const PeerBase::ParsedBase &base, const PeerBase::Section &section, Variables *out)
{
    ConfigSyntax::CommentFilter comments;
    QByteArray scratch;
    for (const PeerBase::Line &line : base.bodyLines(section)) {
        const QByteArrayView content = comments.filter(line.text, &scratch).content;
        if (content.isEmpty() || content[0] == '#')
            continue;
        const ConfigSyntax::Assignment a = ConfigSyntax::parseAssignment(content);
        if (a.kind == ConfigSyntax::Assignment::Set || a.kind == ConfigSyntax::Assignment::Object)
            out->list.append({a.name.toByteArray(), a.value.toByteArray()});
    }
}

Variables sectionVariables(const PeerBase::ParsedBase &base, const QByteArray &name)
{
    Variables vars;
    for (const qsizetype s : base.sectionsNamed(name)) {
        const PeerBase::Section &section = base.sections()[s];
        if (!(section.flags & PeerBase::TemplateSection))
            addOwnLines(base, section, &vars);
    }
    return vars;
}

} // namespace

QList<ExpectedNumber> expectedNumbers(ExchangeForm::Driver driver, const PeerBase::ParsedBase &base,
                                      const QList<QByteArray> &numbers)
{
    QList<ExpectedNumber> out;
    out.reserve(numbers.size());
    if (driver == ExchangeForm::Driver::ChanSip) {
        const Variables general = sectionVariables(base, "general");
        for (const QByteArray &number : numbers)
            out.append(chanSipPeer(number, sectionVariables(base, number), general));
        return out;
    }
    const auto object = [&base](const QByteArray &, const QByteArray &name) -> std::optional<Variables> {
        if (base.firstSectionNamed(name) < 0)
            return std::nullopt;
        return sectionVariables(base, name);
    };
    for (const QByteArray &number : numbers)
        out.append(pjsipEndpoint(number, sectionVariables(base, number), object));
    return out;
}

} // namespace Verify
