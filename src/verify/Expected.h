#pragma once

#include "verify/ExchangeForm.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>
#include <optional>

// What the files say the exchange should run, in the exchange's own field
// names and forms (ExchangeForm), per number and per dialplan context.
namespace Verify {

using Fields = QList<QPair<QByteArray, QByteArray>>;

// A section's variables as Asterisk reads them (templates applied, in order).
struct Variables {
    Fields list;
    // The last value of a single-value option (names in any letter case).
    std::optional<QByteArray> last(const QByteArray &name) const;
    QList<ExchangeForm::CodecLine> codecLines() const;
};

struct ExpectedObject {
    QByteArray name;
    bool inFile = true; // a section of that name (and type) stands in the file
    Fields fields;
};

struct ExpectedNumber {
    QByteArray number;
    Fields fields;
    QList<ExpectedObject> aors;  // PJSIP
    QList<ExpectedObject> auths; // PJSIP
};

// chan_sip: Context, Callerid, Codecs, Dynamic, SecretExist. general: the
// [general] section, which gives the defaults of context and codecs.
ExpectedNumber chanSipPeer(const QByteArray &number, const Variables &peer, const Variables &general);

// PJSIP: the endpoint's Context, Callerid and Allow; each aor it names with its
// MaxContacts, each auth with its Username. object(type, name) gives an
// object's variables, nothing when the file has no such object.
using ObjectLookup = std::function<std::optional<Variables>(const QByteArray &type, const QByteArray &name)>;
ExpectedNumber pjsipEndpoint(const QByteArray &number, const Variables &endpoint, const ObjectLookup &object);

// A context of extensions.conf and what it defines: "EXTEN,PRIORITY" items
// (priority a number or "hint"), extensions without blanks and dashes, as
// the exchange lists them.
struct ExpectedContext {
    QByteArray name;
    QList<QByteArray> entries;
};
// Every context of the file (templates, [general] and [globals] are none; a
// template's lines count in the contexts that copy it), a context of a name
// met twice taken as one, in the order of first sight.
QList<ExpectedContext> dialplanContexts(const QByteArray &data);

} // namespace Verify
