/*
 * Builds and reads back the text of a recorded change. compose writes the operation line, a blank
 * line, then one labelled line per field; parse splits on line breaks and picks each field by its
 * label prefix. oneLine keeps every field on its own line, so the labels stay at the starts of
 * lines for parse to find.
 */
#include "history/ChangeMessage.h"

namespace ChangeMessage {

namespace {

const QByteArray kFile = QByteArrayLiteral("Файл: ");
const QByteArray kNumbers = QByteArrayLiteral("Номера: ");
const QByteArray kOrigin = QByteArrayLiteral("Источник: ");

// One line: a line break inside a field would start another field.
QByteArray oneLine(QByteArray text)
{
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    return text;
}

} // namespace

QString foundOperation()
{
    return QStringLiteral("Файл до изменений");
}

QString outsideOperation()
{
    return QStringLiteral("Изменено вне программы");
}

QString unnamedOperation()
{
    return QStringLiteral("Запись файла");
}

QString originText(Origin origin)
{
    return origin == Origin::Tool ? QStringLiteral("vestaro-cli") : QStringLiteral("окно программы");
}

QByteArray compose(const Fields &fields)
{
    // An empty operation gives unnamedOperation(), so the first line a message gets from compose
    // is never blank.
    const QString operation = fields.operation.isEmpty() ? unnamedOperation() : fields.operation;
    QByteArray message = oneLine(operation.toUtf8()) + "\n\n";
    message += kFile + oneLine(fields.fileName.toUtf8()) + '\n';
    if (!fields.numbers.isEmpty()) {
        message += kNumbers;
        // Numbers are joined by single spaces, and parse splits on spaces and drops empty pieces.
        // A number holding a space would come back as two numbers, for example "10 1" as "10" and
        // "1".
        for (qsizetype i = 0; i < fields.numbers.size(); ++i) {
            if (i)
                message += ' ';
            message += oneLine(fields.numbers[i]);
        }
        message += '\n';
    }
    message += kOrigin + originText(fields.origin).toUtf8() + '\n';
    return message;
}

Fields parse(const QByteArray &message)
{
    Fields fields;
    const QList<QByteArray> lines = message.split('\n');
    if (lines.isEmpty())
        return fields;
    // The blank line after the operation matches no label, so the loop below passes over it.
    fields.operation = QString::fromUtf8(lines.first().trimmed());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.startsWith(kFile)) {
            fields.fileName = QString::fromUtf8(line.mid(kFile.size()).trimmed());
        } else if (line.startsWith(kNumbers)) {
            const QList<QByteArray> numbers = line.mid(kNumbers.size()).trimmed().split(' ');
            for (const QByteArray &n : numbers) {
                if (!n.isEmpty())
                    fields.numbers.append(n);
            }
        } else if (line.startsWith(kOrigin)) {
            const QString origin = QString::fromUtf8(line.mid(kOrigin.size()).trimmed());
            // Any origin text other than the tool's, an unknown one included, reads as Window.
            fields.origin = origin == originText(Origin::Tool) ? Origin::Tool : Origin::Window;
        }
    }
    return fields;
}

} // namespace ChangeMessage
