#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// How each key of a chan_sip number becomes PJSIP options, kept as data in
// lists/chan_sip-to-pjsip.conf (one line a key, with the note the user reads).
namespace MigrationTable {

enum class Rule {
    Copy,        // the value as it is, to object.option
    List,        // every value, in order (PJSIP accumulates the option)
    Codecs,      // allow/disallow in order
    Dtmf,        // rfc2833 -> rfc4733
    Nat,         // rtp_symmetric, force_rport, rewrite_contact
    Media,       // direct_media and its companions
    Host,        // dynamic -> max_contacts; an address -> contact and identify
    Port,        // part of the contact
    Secret,      // auth password
    Md5Secret,   // auth md5_cred
    User,        // auth username
    Qualify,     // aor qualify_frequency
    QualifyFreq, // used by Qualify
    Type,        // friend carries over; peer and user are reported
    Note,        // not carried over: the note says the PJSIP way
};

struct Entry {
    QByteArray key;    // chan_sip key, as the table spells it
    Rule rule;
    QByteArray object; // endpoint, auth, aor; empty for "-"
    QByteArray option; // the PJSIP option; empty for "-"
    QString note;
};

// Every entry, in the table's order.
const QList<Entry> &entries();
// The entry of a chan_sip key (any letter case), or null when the key is not
// carried over.
const Entry *find(QByteArrayView key);
// The rule named in the table ("copy", "codecs"...); false when unknown.
bool ruleFromName(QByteArrayView name, Rule *rule);

} // namespace MigrationTable
