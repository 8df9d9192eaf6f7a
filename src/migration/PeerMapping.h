#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// A chan_sip section's effective values turned into PJSIP options, by the
// table of MigrationTable, with the report of every key that is not carried
// over (each line of it, never only the first).
namespace PeerMapping {

// One effective variable of the chan_sip section, in Asterisk's order
// (inherited lines first). line: where it stands in sip.conf (from 0).
struct Var {
    QByteArray name;
    QByteArray value;
    int line = -1;
    bool own = true; // in the section itself or its (+) additions
};

enum Object { Endpoint, Auth, Aor, Identify, ObjectCount };

struct Option {
    QByteArray name;
    QByteArray value;
    int line = -1;    // the chan_sip line it comes from; -1 when made here
    bool own = false; // that line is the section's own
};

struct Unmapped {
    QByteArray key;
    QByteArray value;
    int line = -1;
    QString note;
};

struct Result {
    QList<Option> objects[ObjectCount];
    QList<Unmapped> report;

    bool has(Object o) const { return !objects[o].isEmpty(); }
    // The last value of a single-value option; null when unset.
    const Option *last(Object o, QByteArrayView name) const;
};

// Options that PJSIP accumulates (every line counts) rather than the last
// line winning.
bool isListOption(QByteArrayView name);

// name: the section's name. A template gets only what its keys say; a
// number also gets what every number needs (auth and aors naming its own
// objects, the auth's user name, the identify of a fixed host).
Result map(QByteArrayView name, const QList<Var> &vars, bool isTemplate);

} // namespace PeerMapping
