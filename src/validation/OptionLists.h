#pragma once

#include "validation/NameIndex.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The option names Asterisk knows, kept as data in lists/ (each list names
// the Asterisk branch and the files it was taken from; regenerate them with
// scripts/asterisk-option-lists.py).
namespace OptionLists {

// Names compared in any letter case; an entry "name*" stands for every name
// that begins with "name", and "*" for every name.
class NameSet
{
public:
    void add(QByteArrayView name);
    bool contains(QByteArrayView name) const;

private:
    QList<QByteArray> m_names;
    QList<QByteArray> m_prefixes;
    ConfigCheck::HashIndex m_index;
    bool m_any = false;
};

// chan_sip (lists/chan_sip-keys.conf).
enum class SipSection { General, Peer, Authentication };
const NameSet &chanSipKeys(SipSection section);

// PJSIP object types of pjsip.conf and their options (lists/pjsip-options.conf).
// A type value is compared exactly, as Asterisk matches "type=" to a type.
int pjsipType(QByteArrayView typeValue); // -1 for a type pjsip.conf does not hold
const QByteArray &pjsipTypeName(int type);
const NameSet &pjsipOptions(int type);
// The types that have the option, one bit each (bit t for type t).
quint32 pjsipTypesWith(QByteArrayView option);

} // namespace OptionLists
