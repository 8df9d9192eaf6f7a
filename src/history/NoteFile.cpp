#include "history/NoteFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

namespace NoteFile {

bool replace(const QString &path, const QByteArray &bytes)
{
    // A name of its own per writer: two programs may write the same note.
    const QString temp =
        path + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool whole = file.write(bytes) == bytes.size();
    file.close();
    if (!whole || file.error() != QFileDevice::NoError
        || std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace NoteFile
