/*
 * Reads extensions.conf whole and keeps its bytes, detected encoding, context names in file order,
 * and whether a #include, #tryinclude or #exec directive makes the list possibly incomplete.
 * indexOfShown matches a typed name against decoded names, returning the first that decodes alike.
 */
#include "dialplan/DialplanFile.h"

#include "app/TextFile.h"
#include "dialplan/DialplanRules.h"

namespace DialplanFile {

bool read(const QString &path, Contents *contents, QString *error)
{
    QByteArray data;
    if (!TextFile::readAll(path, &data, error))
        return false;
    contents->encoding = DisplayText::detect(data);
    contents->contexts = DialplanRules::contextNames(TextFile::splitLines(data));
    contents->complete = !DialplanRules::hasFileDirectives(data);
    contents->data = std::move(data);
    return true;
}

qsizetype indexOfShown(const Contents &contents, const QString &shown)
{
    for (qsizetype i = 0; i < contents.contexts.size(); ++i) {
        if (DisplayText::decode(contents.contexts[i], contents.encoding) == shown)
            return i;
    }
    return -1;
}

} // namespace DialplanFile
