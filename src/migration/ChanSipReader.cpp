/*
 * Parses sip.conf once into shared sections and answers lookups on them: a number's non-template
 * section, its template bases, its effective values as PeerMapping::Var lists, and a section with
 * its chain of additions. vars() builds on Effective::of and points into the parsed bytes where it
 * can, so its results stay valid only while those bytes do.
 */
#include "migration/ChanSipReader.h"

#include "peers/EffectiveValues.h"

ChanSipReader::ChanSipReader(QByteArrayView data)
    : m_sections(AsteriskConfig::Sections::read(data))
{
}

qsizetype ChanSipReader::numberSection(QByteArrayView number) const
{
    for (qint32 s = m_sections->firstNamed(number); s >= 0; s = m_sections->nextNamed(s)) {
        if (!(*m_sections)[s].isTemplate())
            return s;
    }
    return -1;
}

QList<qsizetype> ChanSipReader::templateBases(qsizetype s) const
{
    QList<qsizetype> list;
    for (const qint32 base : m_sections->bases(s)) {
        if ((*m_sections)[base].isTemplate())
            list.append(base);
    }
    return list;
}

QList<PeerMapping::Var> ChanSipReader::vars(qsizetype s, const QList<PeerMapping::Var> &before) const
{
    QList<PeerMapping::Var> list;
    vars(s, before, &list);
    return list;
}

void ChanSipReader::vars(qsizetype s, const QList<PeerMapping::Var> &before, QList<PeerMapping::Var> *out) const
{
    const Effective::Variables variables = Effective::of(*m_sections, s);
    const QByteArrayView data = m_sections->data();
    // Bytes of the file are not copied (the file outlives the reader); a
    // value joined by "+=" is held by the variables only: it is.
    const auto bytes = [&](QByteArrayView v) {
        // A value lying wholly inside the parsed bytes is wrapped without a copy; any other value
        // is copied, since only the variables hold it.
        if (v.data() >= data.data() && v.data() + v.size() <= data.data() + data.size())
            return QByteArray::fromRawData(v.data(), v.size());
        return v.toByteArray();
    };
    QList<PeerMapping::Var> &list = *out;
    list.clear(); // keeps its room
    list.reserve(before.size() + variables.list().size());
    list += before;
    for (const Effective::Variable &v : variables.list())
        list.append({bytes(v.name), bytes(v.value), int(v.line), !v.inherited});
}

QList<qsizetype> ChanSipReader::ownSections(qsizetype s) const
{
    QList<qsizetype> list{s};
    // Additions form a chain through firstAddition and nextAddition that ends at a negative index.
    for (qint32 a = (*m_sections)[s].firstAddition; a >= 0; a = (*m_sections)[a].nextAddition)
        list.append(a);
    return list;
}
