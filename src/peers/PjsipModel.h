#pragma once

#include "peers/ConfigSections.h"
#include "peers/EffectiveValues.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// pjsip.conf as PJSIP reads it: every section that is no template is an
// object of the type its first "type" variable names (a copied section's
// lines come first). A number is an endpoint whose name passes the integer
// test; its objects are the endpoint, the auths its "auth" names, the aors
// its "aors" names and the identifies whose "endpoint" names it.
namespace Pjsip {

enum class Type : quint8 { None, Endpoint, Auth, Aor, Identify, Other };

// The type a "type" value names (exact: PJSIP compares it so).
Type typeOf(QByteArrayView value);

// A number's objects, as sections of the file.
struct NumberObjects {
    QList<qint32> endpoints; // every endpoint object of the number's name (more than one: refused by PJSIP)
    QList<qint32> auths; // found, in the order "auth" names them
    QList<qint32> aors;
    QList<qint32> identifies;
    QList<QByteArray> missingAuths; // names "auth" gives that no auth object has
    QList<QByteArray> missingAors;
    bool hasAuthLine = false; // the endpoint has an "auth" variable at all
    bool hasAorsLine = false;
    // Every section of these objects and of their additions, in file order.
    QList<qint32> sections;
};

class Model
{
public:
    // The model of a file's bytes, which must outlive it.
    static std::shared_ptr<const Model> build(QByteArrayView data);

    const AsteriskConfig::Sections &sections() const { return *m_sections; }
    // The type of an object section (an addition: of its target); None for a
    // template or a section without "type".
    Type type(qsizetype s) const;
    // The value of the "type" variable (the type's name as the file writes it).
    QByteArrayView typeText(qsizetype s) const { return m_typeText[size_t(s)]; }
    bool isObject(qsizetype s) const
    {
        const AsteriskConfig::Section &section = (*m_sections)[s];
        return !section.isAddition() && !section.isTemplate();
    }

    // The first endpoint section of each number, in file order.
    const std::vector<qint32> &numberSections() const { return m_numbers; }
    QList<QByteArray> numbers() const;
    // The first object of that exact name and type, or -1.
    qint32 objectNamed(QByteArrayView name, Type type) const;
    // The number's endpoint (objectNamed(number, Endpoint)). hint, when
    // given, is a place in numberSections() where the number is tried first,
    // and is left after the number found: a list in file order finds each
    // number without hashing its name.
    qint32 endpointOf(QByteArrayView number, qsizetype *hint = nullptr) const;
    // The number's objects; hint as for endpointOf. endpointVars, when
    // given, receives Effective::of of the number's endpoint (untouched when
    // there is none).
    NumberObjects objectsOf(QByteArrayView number, qsizetype *hint = nullptr,
                            Effective::Variables *endpointVars = nullptr) const;
    // The same without identifies and sections (what a check of the
    // number's registration needs): its endpoints, auths and aors; the
    // endpoint's variables read with copies (see Effective::of).
    NumberObjects linksOf(QByteArrayView number, qsizetype *hint, Effective::Variables *endpointVars,
                          Effective::Copies *copies = nullptr) const;
    // The identify objects whose "endpoint" is exactly that name.
    QList<qint32> identifiesOf(QByteArrayView endpoint) const;
    // The objects that name an auth (an endpoint's "auth" or "outbound_auth",
    // a registration's "outbound_auth") or an aor (an endpoint's "aors") of
    // that name.
    QList<qint32> referencesTo(QByteArrayView name, Type type) const;

private:
    QByteArrayView typeAt(qint32 s, qsizetype cutoff);
    // The first object of that type among the sections named as `first`,
    // from `first` on (the first section of its name).
    qint32 objectFrom(qint32 first, Type type) const;
    void indexIdentifies() const;

    std::shared_ptr<const AsteriskConfig::Sections> m_sections;
    std::vector<QByteArrayView> m_typeText; // by section; null: none found
    std::vector<Type> m_types;
    std::vector<qint32> m_numbers;
    std::deque<QByteArray> m_held; // type values joined by "+="
    mutable std::once_flag m_identifiesOnce;
    mutable std::vector<std::pair<QByteArrayView, qint32>> m_identifies; // (endpoint, identify), sorted
    struct Reference {
        QByteArrayView name;
        Type type;
        qint32 from;
    };
    void indexReferences() const;
    mutable std::once_flag m_referencesOnce;
    mutable std::vector<Reference> m_references; // sorted by name
    mutable std::deque<QByteArray> m_referenceNames; // names joined by "+="
};

} // namespace Pjsip
