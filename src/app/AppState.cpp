#include "app/AppState.h"

QString BareFileName(const QString &path)
{
    qsizetype cut = -1;
    for (const QChar sep : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = qMax(cut, path.lastIndexOf(sep));
    return path.mid(cut + 1);
}
