// sip.conf as chan_sip loads it: [general], [authentication], and every
// other section that is no template is a peer, user or friend by its first
// "type" line (a template's lines come first).
#include "validation/CheckRun.h"

#include "validation/KeyCache.h"
#include "validation/OptionLists.h"

#include <array>

namespace ConfigCheck {

namespace {

using ConfigSyntax::equalsNoCase;
using OptionLists::SipSection;

// The value order is the index into the Keys array that classify fills (peer, general,
// authentication), and it is also the class under which plain names are kept.
enum SectionKind : quint8 { PeerSection, GeneralSection, AuthenticationSection };
// NoType through FriendType index the names table in typeText, so the order must stay in step with
// it.
enum Type : quint8 { NoType, PeerType, UserType, FriendType, UnknownType };

class SipChecks final : public KindRules
{
public:
    explicit SipChecks(CheckRun &run)
        : KindRules(run)
        , m_general(OptionLists::chanSipKeys(SipSection::General))
        , m_peer(OptionLists::chanSipKeys(SipSection::Peer))
        , m_authentication(OptionLists::chanSipKeys(SipSection::Authentication))
    {
    }

    // Setting plainClass lets later lines of names already marked plain in this kind skip
    // assignment.
    void opened(quint32 s) override
    {
        const QByteArrayView name = m_run.name(s);
        m_run.sections[s].kind = equalsNoCase(name, "general") ? GeneralSection
            : equalsNoCase(name, "authentication")             ? AuthenticationSection
                                                               : PeerSection;
        m_run.plainClass = m_run.sections[s].kind;
    }

    // A type the section already has is kept, so its own first type line outranks its bases. An
    // unknown type's origin is copied so that finish reports the base's value and line.
    void inherit(quint32 s, quint32 base) override
    {
        Section &section = m_run.sections[s];
        const Section &from = m_run.sections[base];
        if (section.type == NoType && from.type != NoType) {
            section.type = from.type;
            if (from.type == UnknownType)
                m_run.unknownTypes.insert(s, m_run.unknownTypes.value(base));
        }
    }

    // Restores the plain-name class for a section that is opened again.
    void reopened(quint32 s) override { m_run.plainClass = m_run.sections[s].kind; }

    QByteArrayView typeText(quint32 s) const override
    {
        static const QByteArrayView names[] = {"", "peer", "user", "friend"};
        const quint8 type = m_run.sections[s].type;
        return type == UnknownType ? m_run.names.at(m_run.unknownTypes.value(s).value) : names[type];
    }
    void closed(quint32) override { }

    // A name not in this kind's option list is reported at once. A known name that needs no rule
    // is added to plainNames, so later lines of that name in this kind of section never come back
    // here.
    void assignment(quint32 s, const ConfigSyntax::Assignment &a, Place place) override
    {
        Section &section = m_run.sections[s];
        const Key key = classify(a.name, SectionKind(section.kind));
        if (key == UnknownKey) {
            m_run.add(place, Rule::SipUnknownKey, a.name, m_run.name(s));
        } else if (key == TypeKey) {
            // Only the first type line counts, including one taken from a base; for example
            // "type=user" after "type=peer" is ignored.
            if (section.type != NoType)
                return;
            section.type = equalsNoCase(a.value, "peer") ? PeerType
                : equalsNoCase(a.value, "user")          ? UserType
                : equalsNoCase(a.value, "friend")        ? FriendType
                                                         : UnknownType;
            if (section.type == UnknownType)
                m_run.unknownTypes.insert(s, {place, m_run.names.add(a.value)});
        } else if (key == ContextKey) {
            if (m_run.contextMissing(a.value))
                m_run.add(place, Rule::ContextMissing, a.value);
        } else {
            m_run.plainNames.add(a.name, section.kind);
        }
    }

    // Only non-template peer sections need a type. An unknown type is reported at the place of the
    // type line, which may lie in a base.
    void finish() override
    {
        for (qsizetype i = 0; i < m_run.sections.size(); ++i) {
            const Section &section = m_run.sections[i];
            if (section.kind != PeerSection || section.isTemplate)
                continue;
            if (section.type == NoType)
                m_run.add(section.place, Rule::SipNoType, m_run.name(quint32(i)));
            else if (section.type == UnknownType) {
                const TypeOrigin origin = m_run.unknownTypes.value(quint32(i));
                m_run.add(origin.place, Rule::SipUnknownType, m_run.name(quint32(i)), m_run.names.at(origin.value));
            }
        }
    }

private:
    enum Key : quint8 { UnknownKey, PlainKey, TypeKey, ContextKey };
    // The meaning of a name in each kind of section, by SectionKind.
    using Keys = std::array<Key, 3>;

    // All three meanings are worked out on a name's first sight and cached, so the same name costs
    // one lookup in any later kind.
    Key classify(QByteArrayView name, SectionKind kind)
    {
        if (const Keys *known = m_cache.find(name))
            return (*known)[kind];
        const Keys keys = {meaning(name, m_peer, true), meaning(name, m_general, false),
                           meaning(name, m_authentication, false)};
        m_cache.put(name, keys);
        return keys[kind];
    }

    static Key meaning(QByteArrayView name, const OptionLists::NameSet &set, bool peer)
    {
        if (!set.contains(name))
            return UnknownKey;
        // Only peer sections give "type" its meaning; elsewhere it is just a plain or unknown
        // option.
        if (peer && equalsNoCase(name, "type"))
            return TypeKey;
        // The authentication list is told apart by the address of its set, so its "context" stays
        // plain.
        if (equalsNoCase(name, "context") && &set != &OptionLists::chanSipKeys(SipSection::Authentication))
            return ContextKey;
        return PlainKey;
    }

    KeyCache<Keys> m_cache;
    const OptionLists::NameSet &m_general;
    const OptionLists::NameSet &m_peer;
    const OptionLists::NameSet &m_authentication;
};

} // namespace

std::unique_ptr<KindRules> makeSipRules(CheckRun &run)
{
    return std::make_unique<SipChecks>(run);
}

} // namespace ConfigCheck
