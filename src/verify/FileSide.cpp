/*
 * Builds the expected values of many numbers from one parse of the number base. The file is read
 * into sections once. For each number, its section (for PJSIP, the endpoint of that name) is
 * looked up, its effective variables are taken, and chanSipPeer or pjsipEndpoint turns them into
 * fields. The aors and auths an endpoint names are found through the same lookup, matched by their
 * "type" value.
 */
#include "verify/FileSide.h"

#include "peers/ConfigSections.h"
#include "peers/EffectiveValues.h"
#include "peers/ParsedBase.h"

namespace Verify {

namespace {

// Turns the effective variables into a Variables list in the same order.
Variables copied(const Effective::Variables &effective)
{
    Variables vars;
    vars.list.reserve(effective.list().size());
    for (const Effective::Variable &v : effective.list())
        vars.list.append({v.name.toByteArray(), v.value.toByteArray()});
    return vars;
}

// The first section of that name that is no template (and, with a type, whose
// type is that), as the exchange's object of that name; -1 when there is none.
qint32 objectSection(const AsteriskConfig::Sections &sections, QByteArrayView name, QByteArrayView type = {})
{
    for (qint32 s = sections.firstNamed(name); s >= 0; s = sections.nextNamed(s)) {
        if (sections[s].isTemplate())
            continue;
        // The type is compared with the effective "type" value in any letter case, so a type taken
        // from a template counts.
        if (type.isEmpty() || Effective::of(sections, s).value("type").compare(type, Qt::CaseInsensitive) == 0)
            return s;
    }
    return -1;
}

} // namespace

QList<ExpectedNumber> expectedNumbers(ExchangeForm::Driver driver, const PeerBase::ParsedBase &base,
                                      const QList<QByteArray> &numbers, const std::function<void()> &tick)
{
    constexpr qsizetype kTickEvery = 4096;
    QList<ExpectedNumber> out;
    out.reserve(numbers.size());
    const std::shared_ptr<const AsteriskConfig::Sections> read = AsteriskConfig::Sections::read(base.data());
    const AsteriskConfig::Sections &sections = *read;
    // A missing section (-1) gives empty Variables, so a number the file lacks is expected with
    // the default values.
    const auto variables = [&sections](qint32 s) { return s < 0 ? Variables() : copied(Effective::of(sections, s)); };
    if (driver == ExchangeForm::Driver::ChanSip) {
        // [general] is looked up once and shared by every peer.
        const Variables general = variables(objectSection(sections, "general"));
        for (const QByteArray &number : numbers) {
            out.append(chanSipPeer(number, variables(objectSection(sections, number)), general));
            // tick runs each time the count reaches a multiple of 4096, so it never runs for fewer
            // numbers than that.
            if (tick && out.size() % kTickEvery == 0)
                tick();
        }
        return out;
    }
    // Unlike the number's own section, an aor or auth that is not found yields nothing, which
    // marks it as absent from the file.
    const auto object = [&](const QByteArray &type, const QByteArray &name) -> std::optional<Variables> {
        const qint32 s = objectSection(sections, name, type);
        if (s < 0)
            return std::nullopt;
        return variables(s);
    };
    for (const QByteArray &number : numbers) {
        out.append(pjsipEndpoint(number, variables(objectSection(sections, number, "endpoint")), object));
        if (tick && out.size() % kTickEvery == 0)
            tick();
    }
    return out;
}

} // namespace Verify
