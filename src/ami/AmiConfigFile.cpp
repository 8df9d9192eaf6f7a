/*
 * Reads and writes the AMI console's three settings as "key = value" lines; read only adds the
 * file step in front of parse.
 */
#include "ami/AmiConfigFile.h"

#include "ami/AmiSettings.h"
#include "app/TextFile.h"

namespace AmiConfigFile {

Values parse(const QList<QByteArray> &lines)
{
    Values values;
    for (QByteArray line : lines) {
        line.replace(' ', QByteArray());
        // Without '=', indexOf gives -1 and value becomes the whole line, but such a line then
        // starts with none of the keys and sets nothing.
        const QByteArray value = line.mid(line.indexOf('=') + 1);
        if (line.startsWith("host="))
            values.host = AmiText::cut(value);
        else if (line.startsWith("port="))
            values.port = AmiText::cut(value);
        else if (line.startsWith("md5="))
            values.md5 = value == "on";
    }
    return values;
}

Values read(const QString &fileName)
{
    QList<QByteArray> lines;
    // An unreadable file gives Values with all three fields empty, so the caller keeps its current
    // settings.
    if (!TextFile::readTextLines(fileName, &lines))
        return {};
    return parse(lines);
}

QList<QByteArray> serialize(const QByteArray &host, const QByteArray &port, bool md5)
{
    return {"host = " + host, "port = " + port, md5 ? QByteArray("md5 = on") : QByteArray("md5 = off")};
}

} // namespace AmiConfigFile
