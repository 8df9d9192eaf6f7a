#pragma once

#include "migration/PeerMapping.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// The pjsip.conf text of one chan_sip section: its endpoint, auth, aor and
// identify sections (a template's as templates "[t-endpoint](!)"), built on
// the PJSIP templates of its chan_sip templates, with only what those do not
// already give; its comments go with the endpoint.
namespace PjsipSections {

struct Source {
    QByteArray name;
    bool isTemplate = false;
    // The chan_sip templates it is built on, in order, and their mappings.
    // (A base that is not a template is not a PJSIP base: its values are in
    // full and written out.)
    QList<QByteArray> bases;
    QList<PeerMapping::Result> baseMaps;
    PeerMapping::Result full;
    // Comment lines above the header and inside the section (with their
    // line), and the comment at the end of a key's line, as the file has
    // them (without the line end).
    QList<QByteArray> above;
    QList<QPair<int, QByteArray>> inside;
    QHash<int, QByteArray> trailing;
};

// "t-endpoint", "t-auth", "t-aor": the PJSIP template made of chan_sip
// template t for that object.
QByteArray templateName(QByteArrayView name, PeerMapping::Object object);
QByteArray typeName(PeerMapping::Object object);

struct Section {
    QByteArray name; // as in the header
    PeerMapping::Object object;
    bool isTemplate;
    QByteArray text; // comments above, header to the last line, each line ended by eol, then a blank line
};

// The sections, endpoint first; eol ends every line.
QList<Section> render(const Source &source, const QByteArray &eol);
// The same sections' text appended to text, one after another.
void renderTo(const Source &source, const QByteArray &eol, QByteArray *text);

} // namespace PjsipSections
