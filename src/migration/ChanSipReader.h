#pragma once

#include "migration/PeerMapping.h"
#include "peers/ConfigSections.h"

#include <QList>
#include <memory>

// sip.conf's sections as Asterisk reads them, for the migration: a number's
// section, the chan_sip templates it is built on, its effective values and
// its own sections (the section and its "(+)" additions).
class ChanSipReader
{
public:
    // data must outlive the reader.
    explicit ChanSipReader(QByteArrayView data);

    const AsteriskConfig::Sections &sections() const { return *m_sections; }
    // The first section of that name that is neither a template nor an
    // addition, or -1.
    qsizetype numberSection(QByteArrayView number) const;
    // The sections s is built on that are templates, in header order. A base
    // that is not a template is not listed: its values are in vars(s).
    QList<qsizetype> templateBases(qsizetype s) const;
    // s's effective values in Asterisk's order, inherited ones first; their
    // bytes are the file's own where they can be (the data must outlive them).
    // before: what comes first in the list.
    QList<PeerMapping::Var> vars(qsizetype s, const QList<PeerMapping::Var> &before = {}) const;
    // The same into out (its room is used again).
    void vars(qsizetype s, const QList<PeerMapping::Var> &before, QList<PeerMapping::Var> *out) const;
    // s and its additions, in file order.
    QList<qsizetype> ownSections(qsizetype s) const;

private:
    std::shared_ptr<const AsteriskConfig::Sections> m_sections;
};
