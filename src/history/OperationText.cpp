/*
 * Builds the one-line Russian descriptions of changes: the number and context bytes are decoded in
 * the file's encoding and set into fixed templates, and counts take the word form numbersWord
 * picks.
 */
#include "history/OperationText.h"

namespace OperationText {

QString numbersWord(qsizetype count)
{
    // Example: 112 has tens 12, so "номеров" although its last digit is 2; 21 gives "номер", 22
    // "номера", 25 "номеров".
    const qsizetype tens = count % 100;
    const qsizetype ones = count % 10;
    if (tens >= 11 && tens <= 14)
        return QStringLiteral("номеров");
    if (ones == 1)
        return QStringLiteral("номер");
    if (ones >= 2 && ones <= 4)
        return QStringLiteral("номера");
    return QStringLiteral("номеров");
}

QString contextChange(const QByteArray &number, const QByteArray &oldContext, const QByteArray &newContext,
                      DisplayText::Encoding encoding)
{
    // The contexts are trimmed after decoding; the number is not.
    return QStringLiteral("Номер %1: контекст %2 → %3")
        .arg(DisplayText::decode(number, encoding), DisplayText::decode(oldContext, encoding).trimmed(),
             DisplayText::decode(newContext, encoding).trimmed());
}

QString textEdit(const QByteArray &number, DisplayText::Encoding encoding)
{
    return QStringLiteral("Номер %1: текст номера изменён").arg(DisplayText::decode(number, encoding));
}

QString added(const QByteArray &number, DisplayText::Encoding encoding)
{
    return QStringLiteral("Новый номер %1").arg(DisplayText::decode(number, encoding));
}

QString deleted(const QByteArray &number, DisplayText::Encoding encoding)
{
    return QStringLiteral("Удалён номер %1").arg(DisplayText::decode(number, encoding));
}

QString check(qsizetype repaired)
{
    // Zero repaired numbers still names a check, one whose only change was to line ends.
    if (repaired == 0)
        return QStringLiteral("Проверка базы: концы строк");
    return QStringLiteral("Проверка базы: исправлено %1 %2").arg(repaired).arg(numbersWord(repaired));
}

// Example: 412 numbers switched to blocked gives "Массовая смена контекста: 412 номеров →
// blocked", since 412 ends in 12.
QString massSwitch(qsizetype changed, const QByteArray &context, DisplayText::Encoding encoding)
{
    return QStringLiteral("Массовая смена контекста: %1 %2 → %3")
        .arg(changed)
        .arg(numbersWord(changed), DisplayText::decode(context, encoding));
}

QString dialplanSave()
{
    return QStringLiteral("Сохранение плана набора");
}

} // namespace OperationText
