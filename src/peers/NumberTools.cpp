#include "peers/NumberTools.h"

#include "app/TextFile.h"

#include "peers/PeerBase.h"
#include "peers/SipRules.h"

namespace PeerBase {

qsizetype FindNumber(const QList<QByteArray> &numbers, QByteArrayView text)
{
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (numbers[i].contains(text))
            return i;
    }
    return -1;
}

bool PeerHasContext(const ParsedBase &base, QByteArrayView number, QByteArrayView context)
{
    qsizetype last = -1; // the last context line met
    for (const qsizetype s : peerSections(base, number)) {
        const Section &section = base.sections()[s];
        for (qsizetype i = section.header + 1; i < section.end; ++i) {
            if (SipRules::isContextLine(base.line(i)))
                last = i;
        }
    }
    return last >= 0 && SipRules::contextValue(base.line(last)) == context;
}

QList<QByteArray> FilterByContext(const ParsedBase &base, const QList<QByteArray> &numbers, QByteArrayView context)
{
    QList<QByteArray> out;
    for (const QByteArray &number : numbers) {
        if (PeerHasContext(base, number, context))
            out.append(number);
    }
    return out;
}

QByteArray exportNumberList(const QList<QByteArray> &numbers)
{
    return TextFile::joinCrLf(numbers);
}

} // namespace PeerBase
