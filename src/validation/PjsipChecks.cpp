// pjsip.conf as PJSIP's sorcery loads it: each section that is no template is
// an object of the type its first "type" line names (a template's lines come
// first); [global] and [system] are also taken by their name. Two objects of
// one type and name refuse the whole type; an option the type does not have,
// or an object its own checks refuse, drops that object.
#include "validation/PjsipChecks.h"

#include <QSet>

namespace ConfigCheck {

namespace {
constexpr quint8 kNoType = 0;
constexpr quint8 kUnknownType = 0xFF;
} // namespace

PjsipChecks::PjsipChecks(CheckRun &run)
    : KindRules(run)
    , m_endpoint(OptionLists::pjsipType("endpoint"))
    , m_aor(OptionLists::pjsipType("aor"))
    , m_auth(OptionLists::pjsipType("auth"))
    , m_identify(OptionLists::pjsipType("identify"))
    , m_registration(OptionLists::pjsipType("registration"))
    , m_publish(OptionLists::pjsipType("outbound-publish"))
    , m_global(OptionLists::pjsipType("global"))
    , m_system(OptionLists::pjsipType("system"))
{
}

PjsipChecks::Key PjsipChecks::classify(QByteArrayView name)
{
    if (const Key *known = m_keys.find(name))
        return *known;
    static const struct {
        const char *name;
        Special special;
    } specials[] = {{"type", TypeKey},
                    {"endpoint", EndpointKey},
                    {"match", MatchKey},
                    {"match_header", MatchKey},
                    {"match_request_uri", MatchKey},
                    {"username", UsernameKey},
                    {"contact", ContactKey},
                    {"max_contacts", MaxContactsKey},
                    {"aors", AorsKey},
                    {"auth", AuthKey},
                    {"outbound_auth", OutboundAuthKey},
                    {"context", ContextKey}};
    Key key{OptionLists::pjsipTypesWith(name), Plain};
    for (const auto &s : specials) {
        if (ConfigSyntax::equalsNoCase(name, s.name))
            key.special = s.special;
    }
    m_keys.put(name, key);
    return key;
}

void PjsipChecks::opened(quint32 s)
{
    setPlainClass(s);
    if (!m_open.isEmpty())
        m_open.resize(0);
    m_openNames.clear();
}

void PjsipChecks::inherit(quint32 s, quint32 base)
{
    Section &section = m_run.sections[s];
    const Section &from = m_run.sections[base];
    if (section.type == kNoType && from.type != kNoType) {
        section.type = from.type;
        if (from.type == kUnknownType)
            m_run.unknownTypes.insert(s, m_run.unknownTypes.value(base));
    }
    section.flags |= from.flags & Inherited;
    if (from.flags & MaxContacts)
        section.flags = quint8((section.flags & ~MaxContacts) | (from.flags & MaxContacts));
    if (from.type == kNoType && !m_typeless.isEmpty() && !m_typeless.value(base).lines.isEmpty())
        m_typeless[s].bases.append(base);
}

void PjsipChecks::reopened(quint32 s)
{
    setPlainClass(s);
    if (!m_open.isEmpty())
        m_open.resize(0);
    m_openNames.clear();
}

// The type code of a type value, kept for the next object that names it.
int PjsipChecks::typeOf(QByteArrayView value)
{
    if (const int *known = m_types.find(value))
        return *known;
    const int type = OptionLists::pjsipType(value);
    m_types.put(value, type);
    return type;
}

void PjsipChecks::setPlainClass(quint32 s)
{
    const quint8 type = m_run.sections[s].type;
    m_run.plainClass = type == kNoType || type == kUnknownType ? -1 : type;
}

QByteArrayView PjsipChecks::typeText(quint32 s) const
{
    const quint8 type = m_run.sections[s].type;
    if (type == kUnknownType)
        return m_run.names.at(m_run.unknownTypes.value(s).value);
    return type == kNoType ? QByteArrayView() : QByteArrayView(OptionLists::pjsipTypeName(type - 1));
}

void PjsipChecks::assignment(quint32 s, const ConfigSyntax::Assignment &a, Place place)
{
    Section &section = m_run.sections[s];
    const Key key = classify(a.name);
    const bool given = !a.value.isEmpty();
    // The last line of a text option decides (an empty value clears it);
    // "+=" only adds to it.
    const auto set = [&](quint8 bit) {
        if (given)
            section.flags |= bit;
        else if (a.kind != ConfigSyntax::Assignment::Append)
            section.flags &= quint8(~bit);
    };
    switch (key.special) {
    case TypeKey:
        if (section.type == kNoType) {
            const int type = typeOf(a.value);
            section.type = type < 0 ? kUnknownType : quint8(type + 1);
            if (type < 0)
                m_run.unknownTypes.insert(s, {place, m_run.names.add(a.value)});
            setPlainClass(s);
        }
        break;
    case EndpointKey:
        set(HasEndpoint);
        break;
    case MatchKey:
        section.flags |= given ? HasMatch : 0;
        break;
    case UsernameKey:
        set(HasUsername);
        break;
    case ContactKey:
        section.flags |= given ? HasContact : 0;
        break;
    case MaxContactsKey: {
        const int max = a.value.toInt();
        section.flags = quint8((section.flags & ~MaxContacts) | (max > 0 ? TakesContacts : max == 0 ? NoContacts : 0));
        break;
    }
    default:
        break;
    }
    // With the type known the line is checked now; otherwise when the
    // section ends. An option of the type that no rule looks at needs
    // nothing more, here or on any line of its name in such an object.
    if (section.type != kNoType && section.type != kUnknownType) {
        if (key.special == Plain && (key.types & (1u << (section.type - 1))))
            m_run.plainNames.add(a.name, section.type);
        else
            line(s, section.type - 1, key, a.name, a.value, place, s);
    }
    else
        m_open.append({m_openNames.add(a.name), m_openNames.add(a.value), place, key});
}

void PjsipChecks::closed(quint32 s)
{
    Section &section = m_run.sections[s];
    if (section.type == kNoType && !section.isTemplate)
        takeTypeByName(s);
    if (section.type == kNoType) {
        // Kept for the sections that copy this one, and for a later "(+)"
        // that gives it a type.
        Typeless &typeless = m_typeless[s];
        for (const quint32 base : std::as_const(typeless.bases))
            typeless.lines += m_typeless.value(base).lines;
        typeless.bases.clear();
        for (const Line &l : std::as_const(m_open))
            typeless.lines.append({m_run.names.add(m_openNames.at(l.name)), m_run.names.add(m_openNames.at(l.value)),
                                   l.place, l.key});
    } else if (section.type != kUnknownType) {
        const int type = section.type - 1;
        if (const auto typeless = m_typeless.isEmpty() ? m_typeless.end() : m_typeless.find(s);
            typeless != m_typeless.end()) {
            const Typeless own = std::move(*typeless);
            m_typeless.erase(typeless);
            for (const quint32 base : own.bases) {
                for (const Line &l : m_typeless.value(base).lines)
                    line(s, type, l.key, m_run.names.at(l.name), m_run.names.at(l.value), l.place, base);
            }
            for (const Line &l : own.lines)
                line(s, type, l.key, m_run.names.at(l.name), m_run.names.at(l.value), l.place, s);
        }
        for (const Line &l : std::as_const(m_open))
            line(s, type, l.key, m_openNames.at(l.name), m_openNames.at(l.value), l.place, s);
        if (!section.isTemplate && !(section.flags & Registered))
            enrol(s, type);
    }
    if (!m_open.isEmpty())
        m_open.resize(0);
    m_openNames.clear();
}

// [global] and [system] without a type line are objects of that type when
// every line is one of its options.
void PjsipChecks::takeTypeByName(quint32 s)
{
    const QByteArrayView name = m_run.name(s);
    const int type = name == "global" ? m_global : name == "system" ? m_system : -1;
    if (type < 0)
        return;
    for (const Line &l : std::as_const(m_open)) {
        if (!(l.key.types & (1u << type)))
            return;
    }
    m_run.sections[s].type = quint8(type + 1);
}

void PjsipChecks::line(quint32 s, int type, Key key, QByteArrayView name, QByteArrayView value, Place place,
                       quint32 owner)
{
    // A line a section copied from a base without a type is said once, for
    // the first section of a type that copies it.
    if (owner != s) {
        const QByteArray said = QByteArray::number(place.file) + ':' + QByteArray::number(place.line) + ':'
            + QByteArray::number(type);
        if (m_said.contains(said))
            return;
        m_said.insert(said);
    }
    if (!(key.types & (1u << type))) {
        m_run.add(place, Rule::PjsipUnknownOption, name, OptionLists::pjsipTypeName(type), m_run.name(owner));
        return;
    }
    if (type == m_endpoint) {
        if (key.special == AorsKey)
            refer(s, "aors", value, m_aor, place);
        else if (key.special == AuthKey)
            refer(s, "auth", value, m_auth, place);
        else if (key.special == OutboundAuthKey)
            refer(s, "outbound_auth", value, m_auth, place);
        else if (key.special == ContextKey && owner == s && m_run.contextMissing(value))
            m_run.add(place, Rule::ContextMissing, value);
    } else if ((type == m_registration || type == m_publish) && key.special == OutboundAuthKey) {
        refer(s, "outbound_auth", value, m_auth, place);
    } else if (type == m_identify && key.special == EndpointKey) {
        refer(s, "endpoint", value, m_endpoint, place);
    }
}

void PjsipChecks::refer(quint32 s, const char *option, QByteArrayView list, int type, Place place)
{
    qsizetype start = 0;
    while (start <= list.size()) {
        qsizetype comma = ConfigSyntax::indexOf(list, ',', start);
        if (comma < 0)
            comma = list.size();
        const QByteArrayView name = ConfigSyntax::strip(list.sliced(start, comma - start));
        if (!name.isEmpty()) {
            const quint8 flags = type == m_aor && m_run.sections[s].type - 1 == m_endpoint ? 1 : 0;
            // Written where it waits, and taken back when it is met.
            Waiting &waiting = m_waiting.emplace_back();
            const Named &reference = waiting.reference;
            named(&waiting.reference, name, 0, quint8(type + 1), flags);
            bool met = false;
            for (qsizetype i = 0; i < kNear && i < m_objects.size() && !met; ++i) {
                const Named &object = m_recent[quint64(m_objects.size() - 1 - i) & (kNear - 1)];
                if (object.type == reference.type && sameName(object, reference, name)) {
                    resolved(reference, name, place, s, object.item);
                    met = true;
                }
            }
            // Kept only while it waits: most are met among the next objects.
            if (met) {
                m_waiting.pop_back();
            } else {
                waiting.info = {m_waitingNames.add(name), place, s, option};
                waiting.since = int(m_objects.size());
            }
        }
        start = comma + 1;
    }
}

void PjsipChecks::enrol(quint32 s, int type)
{
    m_run.sections[s].flags |= Registered;
    Named &object = m_recent[quint64(m_objects.size()) & (kNear - 1)];
    named(&object, m_run.name(s), s, quint8(type + 1), 0);
    std::memcpy(static_cast<void *>(m_objects.appendSlot()), &object, sizeof object);
    // The references waiting for an object like this one, and those that
    // waited long enough; the others stay, in their order.
    size_t kept = 0;
    for (size_t i = 0; i < m_waiting.size(); ++i) {
        const Waiting &w = m_waiting[i];
        const QByteArrayView name = m_waitingNames.at(w.info.name);
        const bool met = w.reference.type == object.type && sameName(object, w.reference, name);
        if (met)
            resolved(w.reference, name, w.info.place, w.info.from, s);
        else if (m_objects.size() - w.since >= kNear)
            spill(w);
        else if (kept++ != i)
            m_waiting[kept - 1] = w;
    }
    m_waiting.resize(kept);
    if (kept == 0)
        m_waitingNames.clear();
    if (type == m_global || type == m_system) {
        if (m_single.contains(type))
            m_run.add(m_run.sections[s].place, Rule::PjsipSecondSingle, m_run.name(s),
                      OptionLists::pjsipTypeName(type), {}, m_run.sections[m_single.value(type)].place.line);
        else
            m_single.insert(type, s);
    }
}

std::unique_ptr<KindRules> makePjsipRules(CheckRun &run)
{
    return std::make_unique<PjsipChecks>(run);
}

} // namespace ConfigCheck
