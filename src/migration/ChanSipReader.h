#pragma once

#include "migration/PeerMapping.h"
#include "peers/ParsedBase.h"

#include <QList>
#include <memory>

// sip.conf's sections as Asterisk reads them, for the migration: a number's
// section, the chan_sip templates it is built on, its effective values and
// its own sections (the section and its "(+)" additions).
class ChanSipReader
{
public:
    explicit ChanSipReader(const PeerBase::ParsedBase &base);
    ~ChanSipReader();
    ChanSipReader(const ChanSipReader &) = delete;
    ChanSipReader &operator=(const ChanSipReader &) = delete;

    // The first section of that name that is neither a template nor an
    // addition, or -1.
    qsizetype numberSection(QByteArrayView number) const;
    // The sections s is built on that are templates, in header order. A base
    // that is not a template is not listed: its values are in vars(s).
    QList<qsizetype> templateBases(qsizetype s) const;
    // s's effective values in Asterisk's order, inherited ones first.
    QList<PeerMapping::Var> vars(qsizetype s) const;
    // s and its additions, in file order.
    QList<qsizetype> ownSections(qsizetype s) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};
