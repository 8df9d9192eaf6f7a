#include "dialplan/DialplanRules.h"

#include "peers/SipRules.h"

namespace DialplanRules {

bool contextHeader(const QByteArray &line, QByteArray *name)
{
    const QByteArray s = SipRules::RemoveSpaces(line);
    if (s.startsWith(';') || s == "[general]" || !s.startsWith('['))
        return false;
    const qsizetype close = s.indexOf(']');
    *name = close < 0 ? QByteArray() : s.mid(1, close - 1);
    return true;
}

QList<QByteArray> contextNames(const QList<QByteArray> &lines)
{
    QList<QByteArray> names;
    QByteArray name;
    for (const QByteArray &line : lines) {
        if (contextHeader(line, &name))
            names.append(name);
    }
    return names;
}

} // namespace DialplanRules
