// The checks of PJSIP objects that need the whole file: each object's own
// requirements, two objects of one name and type, and what endpoints and
// registrations name. Objects and references are sorted by the hash of their
// names and met side by side, instead of looking each one up: at a hundred
// thousand numbers the lookups would each wait on memory.
#include "validation/PjsipChecks.h"

#include <algorithm>
#include <cstring>

namespace ConfigCheck {

namespace {
constexpr quint8 kNoType = 0;
constexpr quint8 kUnknownType = 0xFF;
} // namespace

PjsipChecks::Named PjsipChecks::named(QByteArrayView name, quint32 item, quint8 type, quint8 flags)
{
    // Put together in two words: the record leaves in registers, not
    // through a few stores of a byte that a load of it would wait on.
    static_assert(sizeof(Named) == 16 && sizeof Named::text == 5, "two words");
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the words are laid out as the record");
    quint64 text = 0;
    if (name.size() >= 8) {
        std::memcpy(&text, name.data(), 8);
    } else {
        for (qsizetype i = 0; i < name.size(); ++i)
            text |= quint64(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    const quint64 words[2] = {quint64(hashBytes(name)) | (quint64(item) << 32),
                              quint64(type) | (quint64(flags) << 8)
                                  | (quint64(std::min<qsizetype>(name.size(), 255)) << 16) | (text << 24)};
    Named n;
    std::memcpy(&n, words, sizeof n);
    return n;
}

// Names longer than the record holds are compared in full.
bool PjsipChecks::sameName(const Named &object, const Named &reference, QByteArrayView referenceName) const
{
    if (object.hash != reference.hash || object.size != reference.size
        || std::memcmp(object.text, reference.text, sizeof object.text) != 0)
        return false;
    return object.size <= sizeof object.text || m_run.name(object.item) == referenceName;
}

// An endpoint's aor must take contacts (or have one) for the number to
// register.
void PjsipChecks::resolved(const Named &reference, QByteArrayView name, Place place, quint32 from, quint32 object)
{
    if (!(reference.flags & 1))
        return;
    const Extra &aor = m_extra[object];
    if (aor.maxContacts > 0 || (aor.bits & HasContact))
        return;
    m_run.add(place, Rule::PjsipNoContacts, name, m_run.name(from));
}

void PjsipChecks::finish()
{
    m_extra.grow(m_run.sections.size());
    for (qsizetype i = 0; i < m_run.sections.size(); ++i) {
        const Section &section = m_run.sections[i];
        const Extra &extra = m_extra[i];
        const quint32 s = quint32(i);
        if (section.isTemplate)
            continue;
        if (section.type == kNoType) {
            m_run.add(section.place, Rule::PjsipNoType, m_run.name(s));
        } else if (section.type == kUnknownType) {
            const TypeOrigin origin = m_run.unknownTypes.value(s);
            m_run.add(origin.place, Rule::PjsipUnknownType, m_run.name(s), m_run.names.at(origin.value));
        } else if (section.type - 1 == m_identify) {
            if (!(extra.bits & HasEndpoint))
                m_run.add(section.place, Rule::IdentifyWithoutEndpoint, m_run.name(s));
            if (!(extra.bits & HasMatch))
                m_run.add(section.place, Rule::IdentifyWithoutMatch, m_run.name(s));
        } else if (section.type - 1 == m_auth && !(extra.bits & HasUsername)) {
            m_run.add(section.place, Rule::AuthWithoutUsername, m_run.name(s));
        }
    }
    FlatArray<Named> objects;
    sortByHash(m_objects, m_objects.size(), &objects);
    findDuplicates(objects);
    // Objects may stand in files the check did not read.
    if (!m_run.incomplete)
        followReferences(objects);
}

// Sorting keeps the file order among equal hashes: the first of two objects
// of one name and type is the one Asterisk meets first.
void PjsipChecks::findDuplicates(const FlatArray<Named> &objects)
{
    for (qsizetype i = 0; i < objects.size();) {
        qsizetype end = i + 1;
        while (end < objects.size() && objects[end].hash == objects[i].hash)
            ++end;
        for (qsizetype later = i + 1; later < end; ++later) {
            const Named &o = objects[later];
            for (qsizetype earlier = i; earlier < later; ++earlier) {
                const Named &first = objects[earlier];
                if (first.type != o.type || !sameObjectName(first, o))
                    continue;
                m_run.add(m_run.sections[o.item].place, Rule::PjsipDuplicate, m_run.name(o.item),
                          OptionLists::pjsipTypeName(o.type - 1), {}, m_run.sections[first.item].place.line);
                break;
            }
        }
        i = end;
    }
}

void PjsipChecks::followReferences(const FlatArray<Named> &objects)
{
    for (const Waiting &w : std::as_const(m_waiting)) {
        Named spilled = w.reference;
        spilled.item = quint32(m_references.size());
        m_references.append(w.info);
        m_referred.append(spilled);
    }
    FlatArray<Named> referred;
    sortByHash(m_referred, m_referred.size(), &referred);
    qsizetype object = 0;
    QList<Named> dangling;
    for (const Named &r : referred) {
        while (object < objects.size() && objects[object].hash < r.hash)
            ++object;
        const Reference &reference = m_references[r.item];
        const QByteArrayView name = m_run.names.at(reference.name);
        const Named *target = nullptr;
        for (qsizetype o = object; o < objects.size() && objects[o].hash == r.hash && !target; ++o) {
            if (objects[o].type == r.type && sameName(objects[o], r, name))
                target = &objects[o];
        }
        if (target)
            resolved(r, name, reference.place, reference.from, target->item);
        else
            dangling.append(r);
    }
    // Said in the order the file names them.
    std::sort(dangling.begin(), dangling.end(), [](const Named &a, const Named &b) { return a.item < b.item; });
    for (const Named &r : std::as_const(dangling)) {
        const Reference &reference = m_references[r.item];
        m_run.add(reference.place, Rule::PjsipDanglingReference, reference.option, m_run.names.at(reference.name),
                  OptionLists::pjsipTypeName(r.type - 1));
    }
}

} // namespace ConfigCheck
