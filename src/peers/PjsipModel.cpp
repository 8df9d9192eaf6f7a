/*
 * Builds a read-only view of pjsip.conf over the sections the config reader returns. build settles
 * each section's type once, copies each target's type onto its additions, and records the first
 * endpoint of every integer-named name as a number. Lookups walk the reader's same-name chains
 * (firstNamed, nextNamed) for an object of a given type. The identify and reference indexes are
 * built once, lazily, under std::call_once and sorted by name for lower_bound. They hold views
 * into the file bytes or into deques the model owns, so the data given to build must outlive the
 * model.
 */
#include "peers/PjsipModel.h"

#include "peers/EffectiveValues.h"
#include "peers/SipRules.h"

#include <algorithm>

namespace Pjsip {

// Exact, case-sensitive match. Only a null view gives None, so a non-null empty value falls
// through to Other.
Type typeOf(QByteArrayView value)
{
    if (value.isNull())
        return Type::None;
    if (value == "endpoint")
        return Type::Endpoint;
    if (value == "auth")
        return Type::Auth;
    if (value == "aor")
        return Type::Aor;
    if (value == "identify")
        return Type::Identify;
    return Type::Other;
}

// The first "type" of a section as it stood when line cutoff was read: its
// bases' first, then its own, then its additions' above the cutoff.
QByteArrayView Model::typeAt(qint32 s, qsizetype cutoff)
{
    const AsteriskConfig::Sections &x = *m_sections;
    const AsteriskConfig::Section &section = x[s];
    // In both cases the cutoff cannot matter: either there are no additions to cut, or every
    // addition counts. So the full type build stored is the answer.
    if (section.firstAddition < 0 || cutoff >= x.lineCount())
        return m_typeText[size_t(s)]; // known already: sections are met in file order
    // A base is read as it stood at this section's own header. For example, an addition to
    // template [t] written below [n](t) adds nothing to n's type.
    for (qint32 i = 0; i < section.baseCount; ++i) {
        const QByteArrayView t = typeAt(x.base(s, i), section.header);
        if (!t.isNull())
            return t;
    }
    if (!x.noted(s).isNull())
        return x.noted(s);
    // The chain runs in file order, so it stops at the first addition whose header is at or below
    // the cutoff.
    for (qint32 a = section.firstAddition; a >= 0 && x[a].header < cutoff; a = x[a].nextAddition) {
        for (qint32 i = 0; i < x[a].baseCount; ++i) {
            const QByteArrayView t = typeAt(x.base(a, i), x[a].header);
            if (!t.isNull())
                return t;
        }
        if (!x.noted(a).isNull())
            return x.noted(a);
    }
    return {};
}

std::shared_ptr<const Model> Model::build(QByteArrayView data)
{
    auto model = std::make_shared<Model>();
    Model &m = *model;
    m.m_sections = AsteriskConfig::Sections::read(data, "type");
    const AsteriskConfig::Sections &x = *m.m_sections;
    const qint32 n = qint32(x.count());
    m.m_typeText.assign(size_t(n), QByteArrayView());
    m.m_types.assign(size_t(n), Type::None);

    // A section's full type: what its first "type" is once the whole file is read.
    for (qint32 s = 0; s < n; ++s) {
        if (x[s].isAddition())
            continue;
        QByteArrayView type;
        // A joined "type" can only come out of a full effective reading. The scan below takes the
        // first value it meets, which is not enough here.
        if (x.notedAppended()) {
            // "type += ..." somewhere: only the full reading is sure.
            const Effective::Variables vars = Effective::of(x, s);
            if (const Effective::Variable *v = vars.first("type")) {
                // A deque never moves its elements on push_back, so the views already stored in
                // m_typeText stay valid.
                m.m_held.push_back(v->value.toByteArray());
                type = m.m_held.back();
                // A null result would read as "no type". Making it empty but non-null keeps it a
                // found type, which typeOf turns into Other.
                if (type.isNull())
                    type = QByteArrayView("", 0);
            }
        } else {
            // Bases come first, each read at this section's header; then the section's own value;
            // then each addition in turn, its bases before its own value. The first non-null value
            // wins.
            for (qint32 i = 0; i < x[s].baseCount && type.isNull(); ++i)
                type = m.typeAt(x.base(s, i), x[s].header);
            if (type.isNull())
                type = x.noted(s);
            for (qint32 a = x[s].firstAddition; type.isNull() && a >= 0; a = x[a].nextAddition) {
                for (qint32 i = 0; i < x[a].baseCount && type.isNull(); ++i)
                    type = m.typeAt(x.base(a, i), x[a].header);
                if (type.isNull())
                    type = x.noted(a);
            }
        }
        m.m_typeText[size_t(s)] = type;
        m.m_types[size_t(s)] = typeOf(type);
    }
    // Additions take their target's resolved type. An addition without a target keeps None and a
    // null text.
    for (qint32 s = 0; s < n; ++s) {
        if (x[s].isAddition() && x[s].target >= 0) {
            m.m_typeText[size_t(s)] = m.m_typeText[size_t(x[s].target)];
            m.m_types[size_t(s)] = m.m_types[size_t(x[s].target)];
        }
    }

    // The numbers: one per endpoint name, where its first endpoint stands.
    for (qint32 s = 0; s < n; ++s) {
        if (!m.isObject(s) || m.m_types[size_t(s)] != Type::Endpoint
            || !SipRules::passesIntegerTest(x[s].name))
            continue;
        bool first = true;
        // The outer loop meets a name's first endpoint before the later ones, so each name yields
        // exactly one number. A later endpoint is skipped when an earlier same-name section is an
        // endpoint object.
        for (qint32 t = x.firstNamedAs(s); t >= 0 && t < s && first; t = x.nextNamed(t))
            first = !(m.isObject(t) && m.m_types[size_t(t)] == Type::Endpoint);
        if (first)
            m.m_numbers.push_back(s);
    }
    return model;
}

Type Model::type(qsizetype s) const
{
    const AsteriskConfig::Section &section = (*m_sections)[s];
    const qsizetype object = section.isAddition() ? section.target : s;
    // An addition to a template, or one without a target, has no type of its own.
    if (object < 0 || (*m_sections)[object].isTemplate())
        return Type::None;
    return m_types[size_t(object)];
}

QList<QByteArray> Model::numbers() const
{
    QList<QByteArray> out;
    out.reserve(qsizetype(m_numbers.size()));
    for (const qint32 s : m_numbers)
        out.append((*m_sections)[s].name.toByteArray());
    return out;
}

qint32 Model::objectFrom(qint32 first, Type type) const
{
    // The walk covers only sections sharing first's name. A first of -1, meaning no section of
    // that name, gives -1 at once.
    for (qint32 s = first; s >= 0; s = m_sections->nextNamed(s)) {
        if (isObject(s) && m_types[size_t(s)] == type)
            return s;
    }
    return -1;
}

qint32 Model::objectNamed(QByteArrayView name, Type type) const
{
    return objectFrom(m_sections->firstNamed(name), type);
}

qint32 Model::endpointOf(QByteArrayView number, qsizetype *hint) const
{
    // The number at the hint is the first endpoint of its name, as objectNamed finds it.
    if (hint && *hint >= 0 && *hint < qsizetype(m_numbers.size())
        && (*m_sections)[m_numbers[size_t(*hint)]].name == number)
        return m_numbers[size_t((*hint)++)];
    // On a miss, or when no hint is given, a name lookup runs. m_numbers is ascending because
    // build appends sections in file order, so lower_bound can place the hint just past the found
    // number. An endpoint whose name fails the integer test leaves the hint as it was.
    const qint32 s = objectNamed(number, Type::Endpoint);
    if (hint && s >= 0) {
        const auto it = std::lower_bound(m_numbers.begin(), m_numbers.end(), s);
        if (it != m_numbers.end() && *it == s)
            *hint = qsizetype(it - m_numbers.begin()) + 1;
    }
    return s;
}

void Model::indexIdentifies() const
{
    const AsteriskConfig::Sections &x = *m_sections;
    for (qint32 s = 0; s < qint32(x.count()); ++s) {
        if (!isObject(s) || m_types[size_t(s)] != Type::Identify)
            continue;
        const Effective::Variables vars = Effective::of(x, s);
        const QByteArrayView endpoint = vars.value("endpoint");
        // Views into the file only: a joined value ("+=") names an endpoint
        // no number has as written.
        if (!endpoint.isEmpty() && endpoint.data() >= x.data().data()
            && endpoint.data() + endpoint.size() <= x.data().data() + x.data().size())
            m_identifies.emplace_back(endpoint, s);
    }
    // The sort is stable, so identifies of one endpoint name stay in file order.
    std::stable_sort(m_identifies.begin(), m_identifies.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
}

QList<qint32> Model::identifiesOf(QByteArrayView endpoint) const
{
    std::call_once(m_identifiesOnce, [this] { indexIdentifies(); });
    QList<qint32> out;
    auto it = std::lower_bound(m_identifies.begin(), m_identifies.end(), endpoint,
                               [](const auto &entry, QByteArrayView name) { return entry.first < name; });
    for (; it != m_identifies.end() && it->first == endpoint; ++it)
        out.append(it->second);
    std::sort(out.begin(), out.end());
    return out;
}

void Model::indexReferences() const
{
    const AsteriskConfig::Sections &x = *m_sections;
    const QByteArrayView file = x.data();
    auto note = [&](const Effective::Variables &vars, const char *option, Type type, qint32 from) {
        for (const Effective::Variable &v : vars.list()) {
            if (!ConfigSyntax::equalsNoCase(v.name, option))
                continue;
            for (QByteArrayView name : Effective::commaList(v.value)) {
                // A value joined by "+=" lies outside the file bytes. It is copied into the deque
                // so the stored view outlives vars.
                if (!(name.data() >= file.data() && name.data() + name.size() <= file.data() + file.size())) {
                    m_referenceNames.push_back(name.toByteArray());
                    name = m_referenceNames.back();
                }
                m_references.push_back(Reference{name, type, from});
            }
        }
    };
    for (qint32 s = 0; s < qint32(x.count()); ++s) {
        if (!isObject(s))
            continue;
        const Type type = m_types[size_t(s)];
        if (type == Type::Endpoint) {
            const Effective::Variables vars = Effective::of(x, s);
            note(vars, "auth", Type::Auth, s);
            note(vars, "outbound_auth", Type::Auth, s);
            note(vars, "aors", Type::Aor, s);
        } else if (m_typeText[size_t(s)] == "registration") {
            note(Effective::of(x, s), "outbound_auth", Type::Auth, s);
        }
    }
    // The sort is stable, so the references to one name stay in file order.
    std::stable_sort(m_references.begin(), m_references.end(),
                     [](const Reference &a, const Reference &b) { return a.name < b.name; });
}

QList<qint32> Model::referencesTo(QByteArrayView name, Type type) const
{
    std::call_once(m_referencesOnce, [this] { indexReferences(); });
    QList<qint32> out;
    auto it = std::lower_bound(m_references.begin(), m_references.end(), name,
                               [](const Reference &r, QByteArrayView n) { return r.name < n; });
    for (; it != m_references.end() && it->name == name; ++it) {
        // One section can name the same auth twice, for example under both "auth" and
        // "outbound_auth". It is listed once, in first-seen order.
        if (it->type == type && !out.contains(it->from))
            out.append(it->from);
    }
    return out;
}

NumberObjects Model::objectsOf(QByteArrayView number, qsizetype *hint, Effective::Variables *endpointVars) const
{
    NumberObjects o = linksOf(number, hint, endpointVars);
    // With no endpoint, identifies and sections stay empty as well.
    if (o.endpoints.isEmpty())
        return o;
    const AsteriskConfig::Sections &x = *m_sections;
    o.identifies = identifiesOf(number);
    // Each object brings its whole addition chain, so edits reach every section that contributes
    // to it.
    for (const QList<qint32> *objects : {&o.endpoints, &o.auths, &o.aors, &o.identifies}) {
        for (const qint32 s : *objects) {
            o.sections.append(s);
            for (qint32 a = x[s].firstAddition; a >= 0; a = x[a].nextAddition)
                o.sections.append(a);
        }
    }
    // Sorting restores file order; unique drops any section that was collected twice.
    std::sort(o.sections.begin(), o.sections.end());
    o.sections.erase(std::unique(o.sections.begin(), o.sections.end()), o.sections.end());
    return o;
}

NumberObjects Model::linksOf(QByteArrayView number, qsizetype *hint, Effective::Variables *endpointVars,
                             Effective::Copies *copies) const
{
    NumberObjects o;
    const AsteriskConfig::Sections &x = *m_sections;
    const qint32 endpoint = endpointOf(number, hint);
    if (endpoint < 0)
        return o;
    // The sections of the number's own name, which its auth and aor mostly have too.
    const qint32 named = x.firstNamedAs(endpoint);
    for (qint32 s = named; s >= 0; s = x.nextNamed(s)) {
        if (isObject(s) && m_types[size_t(s)] == Type::Endpoint)
            o.endpoints.append(s);
    }
    Effective::Variables own;
    Effective::Variables &vars = endpointVars ? *endpointVars : own;
    Effective::readInto(x, endpoint, &vars, copies);
    auto collect = [&](QByteArrayView option, Type type, QList<qint32> *found, QList<QByteArray> *missing) {
        // Only the last value counts. For example, "auth = 100,100a" with only an auth named 100
        // gives auths = [that section] and missingAuths = ["100a"]. Without the variable,
        // hasAuthLine is false and nothing is collected.
        const Effective::Variable *v = vars.last(option);
        Effective::forEachComma(v ? v->value : QByteArrayView(), [&](QByteArrayView name) {
            // The number's own name is searched from the chain already found, which saves a second
            // name lookup.
            const qint32 s = name == number ? objectFrom(named, type) : objectNamed(name, type);
            if (s < 0)
                missing->append(name.toByteArray());
            else if (!found->contains(s))
                found->append(s);
        });
        return v != nullptr;
    };
    o.hasAuthLine = collect("auth", Type::Auth, &o.auths, &o.missingAuths);
    o.hasAorsLine = collect("aors", Type::Aor, &o.aors, &o.missingAors);
    return o;
}

} // namespace Pjsip
