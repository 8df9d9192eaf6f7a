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

QList<PeerMapping::Var> ChanSipReader::vars(qsizetype s) const
{
    const Effective::Variables variables = Effective::of(*m_sections, s);
    QList<PeerMapping::Var> list;
    list.reserve(variables.list().size());
    for (const Effective::Variable &v : variables.list())
        list.append({v.name.toByteArray(), v.value.toByteArray(), int(v.line), !v.inherited});
    return list;
}

QList<qsizetype> ChanSipReader::ownSections(qsizetype s) const
{
    QList<qsizetype> list{s};
    for (qint32 a = (*m_sections)[s].firstAddition; a >= 0; a = (*m_sections)[a].nextAddition)
        list.append(a);
    return list;
}
