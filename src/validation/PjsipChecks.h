#pragma once

// The PJSIP rules (PjsipChecks.cpp, PjsipObjects.cpp). Not for use outside
// src/validation.

#include "validation/CheckRun.h"
#include "validation/KeyCache.h"
#include "validation/OptionLists.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ConfigCheck {

class PjsipChecks final : public KindRules
{
public:
    explicit PjsipChecks(CheckRun &run);

    void opened(quint32 s) override;
    void inherit(quint32 s, quint32 base) override;
    void reopened(quint32 s) override;
    void assignment(quint32 s, const ConfigSyntax::Assignment &a, Place place) override;
    void closed(quint32 s) override;
    void finish() override;
    QByteArrayView typeText(quint32 s) const override;

private:
    // The options the rules look at.
    enum Special : quint8 {
        Plain,
        TypeKey,
        EndpointKey,
        MatchKey,
        UsernameKey,
        ContactKey,
        MaxContactsKey,
        AorsKey,
        AuthKey,
        OutboundAuthKey,
        ContextKey,
    };
    // What an option name is: the types that have it, bit t for type t.
    struct Key {
        quint32 types = 0;
        Special special = Plain;
    };
    // A section's flags: what its lines (and its bases' lines) give it. A
    // max_contacts below zero counts as none given, as 0 does not.
    enum Bit : quint8 {
        HasEndpoint = 1,
        HasMatch = 2,
        HasUsername = 4,
        HasContact = 8,
        Inherited = HasEndpoint | HasMatch | HasUsername | HasContact,
        Registered = 16, // counted as an object of its type
        NoContacts = 32, // max_contacts 0
        TakesContacts = 64, // max_contacts above 0
        MaxContacts = NoContacts | TakesContacts,
    };

    // A line of a section not checked yet: its type is not known while the
    // section is open, or it has none (its lines then count in the sections
    // that copy it).
    struct Line {
        NameRef name;
        NameRef value;
        Place place;
        Key key;
    };
    // Kept for the few sections that have no type or copy one without.
    struct Typeless {
        QList<Line> lines; // of a section without a type, its bases' first
        QList<quint32> bases; // bases without a type whose lines the section copies
    };
    struct Reference {
        NameRef name;
        Place place;
        quint32 from; // the section that refers
        const char *option;
    };
    // An object or a reference to one, sorted by the hash of the name, with
    // what comparing them needs: they are met in the order of their hashes,
    // and reading the sections instead would wait on memory at each one.
    struct Named {
        quint32 hash;
        quint32 item;  // the object's section, or the index in m_references
        quint8 type;   // the object's type code, or the type referred to
        quint8 flags;  // an aor that takes contacts; a reference of an endpoint
        quint8 size;   // of the name
        char text[5];  // the name's beginning
    };
    static Named named(QByteArrayView name, quint32 item, quint8 type, quint8 flags)
    {
        Named n;
        named(&n, name, item, type, flags);
        return n;
    }
    // Writes the record at *to as two words.
    static void named(Named *to, QByteArrayView name, quint32 item, quint8 type, quint8 flags);
    bool sameName(const Named &object, const Named &reference, QByteArrayView referenceName) const;
    void resolved(const Named &reference, QByteArrayView name, Place place, quint32 from, quint32 object);

    // References are mostly to objects a few sections away (an endpoint's
    // aor and auth right after it): they are met there, and only the others
    // wait for the end of the file.
    static constexpr int kNear = 8;
    static_assert((kNear & (kNear - 1)) == 0, "m_recent is indexed by a mask");
    struct Waiting {
        Named reference;
        Reference info; // its name in m_waitingNames until it is spilled
        int since; // the count of objects when it was made
    };
    void spill(const Waiting &w);

    Key classify(QByteArrayView name);
    void setPlainClass(quint32 s);
    int typeOf(QByteArrayView value);
    void takeTypeByName(quint32 s);
    void line(quint32 s, int type, Key key, QByteArrayView name, QByteArrayView value, Place place, quint32 owner);
    void refer(quint32 s, const char *option, QByteArrayView list, int type, Place place);
    void enrol(quint32 s, int type);
    bool sameObjectName(const Named &a, const Named &b) const
    {
        return a.hash == b.hash && a.size == b.size && std::memcmp(a.text, b.text, sizeof a.text) == 0
            && (a.size <= sizeof a.text || m_run.name(a.item) == m_run.name(b.item));
    }
    void candidates(bool withReferences, FlatArray<Named> *out);
    void findDuplicates(const FlatArray<Named> &objects);
    void followReferences(const FlatArray<Named> &objects);

    const int m_endpoint, m_aor, m_auth, m_identify, m_registration, m_publish, m_global, m_system;
    KeyCache<Key> m_keys;
    KeyCache<int> m_types;
    QHash<quint32, Typeless> m_typeless; // by section
    QList<Line> m_open;
    NameArena m_openNames;
    ChunkedList<Reference> m_references;
    std::vector<Waiting> m_waiting;   // references to objects not met yet
    NameArena m_waitingNames;         // their names, emptied with the list
    ChunkedList<Named> m_referred;    // those not met among the next objects
    ChunkedList<Named> m_objects;     // every object
    Named m_recent[kNear] = {};       // the last objects
    QSet<QByteArray> m_said; // findings at a base's line, said once
    QHash<int, quint32> m_single; // the first [global] or [system] object
};

inline void PjsipChecks::named(Named *to, QByteArrayView name, quint32 item, quint8 type, quint8 flags)
{
    // Stored as two words: a record put together byte by byte, or copied
    // whole right after its parts were stored, makes the next load wait.
    static_assert(sizeof(Named) == 16 && sizeof Named::text == 5, "two words");
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the words are laid out as the record");
    quint64 text = 0;
    if (name.size() >= 8) {
        std::memcpy(&text, name.data(), 8);
    } else if (name.size() >= 4) {
        // Two loads that may overlap; the bytes they share are the same.
        quint32 low, high;
        std::memcpy(&low, name.data(), 4);
        std::memcpy(&high, name.data() + name.size() - 4, 4);
        text = low | (quint64(high) << (8 * (name.size() - 4)));
    } else {
        for (qsizetype i = 0; i < name.size(); ++i)
            text |= quint64(static_cast<unsigned char>(name[i])) << (8 * i);
    }
    const quint64 first = quint64(hashBytes(name)) | (quint64(item) << 32);
    const quint64 second = quint64(type) | (quint64(flags) << 8)
        | (quint64(std::min<qsizetype>(name.size(), 255)) << 16) | (text << 24);
    std::memcpy(reinterpret_cast<char *>(to), &first, 8);
    std::memcpy(reinterpret_cast<char *>(to) + 8, &second, 8);
}

} // namespace ConfigCheck
