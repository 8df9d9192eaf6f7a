/*
 * Parses two embedded lists, each once on first use, into sections of names, and answers lookups
 * on them. The chan_sip sections are found by name, while a PJSIP type is the index of its
 * section, and that same index selects its NameSet and its bit in pjsipTypesWith. Each NameSet
 * finds exact names through a case-blind hash index, then falls back to prefixes.
 */
#include "validation/OptionLists.h"

#include "validation/ConfigSyntax.h"

#include <QHash>

namespace OptionLists {

namespace Data {
extern const char *const kChanSipKeys;
extern const char *const kPjsipOptions;
} // namespace Data

namespace {

struct List {
    QList<QByteArray> sections; // in the file's order
    QList<NameSet> names;
};

// The lists are written like the files they describe: "; comment",
// "[section]", then one name a line.
List parse(const char *text)
{
    // Names before the first section header are dropped: there is no set yet to add them to.
    List list;
    for (const QByteArrayView raw : ConfigSyntax::split(QByteArrayView(text), '\n')) {
        const QByteArrayView line = ConfigSyntax::strip(raw);
        if (line.isEmpty() || line[0] == ';')
            continue;
        // Only a stripped line that both begins with "[" and ends with "]" opens a section; "[x"
        // alone is taken as a name.
        if (line[0] == '[' && line.back() == ']') {
            list.sections.append(line.sliced(1, line.size() - 2).toByteArray());
            list.names.append(NameSet());
        } else if (!list.names.isEmpty()) {
            list.names.last().add(line);
        }
    }
    return list;
}

const List &sipList()
{
    // A function-local static, so the text is parsed on the first call only, and C++ makes that
    // first initialisation happen once even across threads.
    static const List list = parse(Data::kChanSipKeys);
    return list;
}

const List &pjsipList()
{
    static const List list = parse(Data::kPjsipOptions);
    return list;
}

} // namespace

void NameSet::add(QByteArrayView name)
{
    // "*" admits every name; "name*" is kept as the prefix without its star; anything else is an
    // exact name, and its list index matches its item number in m_index.
    if (name == "*") {
        m_any = true;
    } else if (name.endsWith('*')) {
        m_prefixes.append(name.chopped(1).toByteArray());
    } else {
        m_names.append(name.toByteArray());
        m_index.add(ConfigCheck::hashNoCase(name));
    }
}

bool NameSet::contains(QByteArrayView name) const
{
    if (m_any)
        return true;
    bool found = false;
    // The walk stops at the first candidate that is equal in any letter case; items that only
    // share the hash are compared and passed over.
    m_index.candidates(ConfigCheck::hashNoCase(name), [&](quint32 item) {
        found = ConfigSyntax::equalsNoCase(m_names[item], name);
        return found;
    });
    if (found)
        return true;
    // Prefixes are tried one by one after the exact names: the entry "foo*", kept as "foo", admits
    // "FooBar".
    for (const QByteArray &prefix : m_prefixes) {
        if (name.size() >= prefix.size() && ConfigSyntax::equalsNoCase(name.first(prefix.size()), prefix))
            return true;
    }
    return false;
}

const NameSet &chanSipKeys(SipSection section)
{
    // A section missing from the list gives this empty set, which contains no name.
    static const NameSet none;
    const char *name = section == SipSection::General ? "general"
        : section == SipSection::Peer                 ? "peer"
                                                      : "authentication";
    const List &list = sipList();
    const qsizetype i = list.sections.indexOf(QByteArray(name));
    return i < 0 ? none : list.names[i];
}

int pjsipType(QByteArrayView typeValue)
{
    // indexOf compares exact bytes, so a type value that differs from its section only in letter
    // case gives -1.
    return int(pjsipList().sections.indexOf(typeValue));
}

const QByteArray &pjsipTypeName(int type)
{
    static const QByteArray none;
    const List &list = pjsipList();
    return type >= 0 && type < list.sections.size() ? list.sections.at(type) : none;
}

const NameSet &pjsipOptions(int type)
{
    // Unlike pjsipTypeName, there is no range check here: type must be a valid index, not the -1
    // of pjsipType.
    return pjsipList().names.at(type);
}

quint32 pjsipTypesWith(QByteArrayView option)
{
    const List &list = pjsipList();
    static_assert(sizeof(quint32) * 8 >= 16, "a bit for each type");
    // Bit t is set when type t's set holds the option: an option found in types 0 and 2 gives
    // 0b101 = 5; the assert keeps the types within the 32 bits.
    Q_ASSERT(list.names.size() <= 32);
    quint32 types = 0;
    for (qsizetype t = 0; t < list.names.size(); ++t) {
        if (list.names[t].contains(option))
            types |= 1u << t;
    }
    return types;
}

} // namespace OptionLists
