#include "peers/PeerBase.h"

#include "peers/SipRules.h"

using namespace SipRules;

namespace PeerBase {

QList<QByteArray> numbersIn(const QList<QByteArray> &lines)
{
    QList<QByteArray> numbers;
    for (const QByteArray &line : lines) {
        if (!isSectionHeader(line) || isReservedSection(line))
            continue;
        const QByteArray name = sectionName(line);
        if (passesIntegerTest(name))
            numbers.append(name);
    }
    return numbers;
}

PeerSections collectPeer(const QList<QByteArray> &lines, const QByteArray &number)
{
    PeerSections result;
    const qsizetype n = lines.size();
    qsizetype i = 0;
    while (i < n) {
        const QByteArray &line = lines[i];
        ++i;
        if (isCommentLine(line) || isReservedSection(line))
            continue;
        if (!isSectionHeader(line) || sectionName(line) != number)
            continue;

        result.peerText.append('[' + number + ']');
        // The header that ends this section is looked at again by the outer
        // loop, so a second section of the same number right after is found too.
        while (i < n && !isSectionHeader(lines[i])) {
            const QByteArray &body = lines[i];
            ++i;
            if (isBlankLine(body) || isCommentLine(body))
                continue;
            result.peerText.append(body);
            if (isContextLine(body))
                result.contexts.append(contextValue(body));
        }
    }
    return result;
}

} // namespace PeerBase
