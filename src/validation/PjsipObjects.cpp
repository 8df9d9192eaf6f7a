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

// A reference that waited long enough: kept for the end of the file.
void PjsipChecks::spill(const Waiting &w)
{
    Named *spilled = m_referred.appendSlot();
    std::memcpy(static_cast<void *>(spilled), &w.reference, sizeof *spilled);
    spilled->item = quint32(m_references.size());
    Reference *kept = m_references.appendSlot();
    *kept = w.info;
    kept->name = m_run.names.add(m_waitingNames.at(w.info.name));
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
    if (m_run.sections[object].flags & (TakesContacts | HasContact))
        return;
    m_run.add(place, Rule::PjsipNoContacts, name, m_run.name(from));
}

void PjsipChecks::finish()
{
    for (qsizetype i = 0; i < m_run.sections.size(); ++i) {
        const Section &section = m_run.sections[i];
        const quint32 s = quint32(i);
        if (section.isTemplate)
            continue;
        if (section.type == kNoType) {
            m_run.add(section.place, Rule::PjsipNoType, m_run.name(s));
        } else if (section.type == kUnknownType) {
            const TypeOrigin origin = m_run.unknownTypes.value(s);
            m_run.add(origin.place, Rule::PjsipUnknownType, m_run.name(s), m_run.names.at(origin.value));
        } else if (section.type - 1 == m_identify) {
            if (!(section.flags & HasEndpoint))
                m_run.add(section.place, Rule::IdentifyWithoutEndpoint, m_run.name(s));
            if (!(section.flags & HasMatch))
                m_run.add(section.place, Rule::IdentifyWithoutMatch, m_run.name(s));
        } else if (section.type - 1 == m_auth && !(section.flags & HasUsername)) {
            m_run.add(section.place, Rule::AuthWithoutUsername, m_run.name(s));
        }
    }
    // Objects may stand in files the check did not read.
    const bool follow = !m_run.incomplete;
    if (follow) {
        for (const Waiting &w : m_waiting)
            spill(w);
        m_waiting.clear();
        m_waitingNames.clear();
    }
    FlatArray<Named> objects;
    candidates(follow, &objects);
    findDuplicates(objects);
    if (follow)
        followReferences(objects);
}

// The objects that may share their hash and type with another object or
// with a reference, sorted by hash (in file order among equal hashes): a bit
// per hash and type sorts out nearly all others in two reads of the objects,
// where sorting them all would cost more than the rest of the check. An
// object that shares a bit comes with every object of its hash and type, all
// that the comparisons after this look at.
void PjsipChecks::candidates(bool withReferences, FlatArray<Named> *out)
{
    const qsizetype count = m_objects.size();
    const qsizetype referred = withReferences ? m_referred.size() : 0;
    quint32 bits = 1u << 12;
    while (bits < 16 * quint64(count + referred) && bits < (1u << 22))
        bits <<= 1;
    const quint32 mask = bits - 1;
    // The three objects of a number share the name, not the type.
    const auto place = [mask](const Named &n) { return (n.hash + n.type * 0x9E3779B9u) & mask; };
    const qsizetype words = bits / 64;
    // Seen once and seen twice side by side (one place in memory for both),
    // then named by a reference when references are asked about.
    const qsizetype named = referred > 0 ? words : 0;
    ByteBuffer maps((2 * words + named) * qsizetype(sizeof(quint64)));
    quint64 *const seen = reinterpret_cast<quint64 *>(maps.data());
    quint64 *const referredTo = seen + 2 * words;
    std::memset(seen, 0, size_t(2 * words + named) * sizeof(quint64));
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 b = place(m_objects[i]);
        const quint64 bit = quint64(1) << (b & 63);
        quint64 *const pair = seen + 2 * (b >> 6);
        pair[1] |= pair[0] & bit;
        pair[0] |= bit;
    }
    for (qsizetype i = 0; i < referred; ++i) {
        const quint32 b = place(m_referred[i]);
        referredTo[b >> 6] |= quint64(1) << (b & 63);
    }
    FlatArray<Named> picked;
    picked.reserve(count / 8);
    for (qsizetype i = 0; i < count; ++i) {
        const Named &o = m_objects[i];
        const quint32 b = place(o);
        const quint64 hits = seen[2 * (b >> 6) + 1] | (named ? referredTo[b >> 6] : 0);
        if (hits & (quint64(1) << (b & 63)))
            picked.append(o);
    }
    sortByHash(picked, picked.size(), out);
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
    if (m_referred.isEmpty())
        return;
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
