#pragma once

#include "app/DisplayText.h"

#include <QByteArray>
#include <QString>

// How a change is named in the history: one line, in Russian, with the
// numbers and contexts it touched, the same from the window and from
// vestaro-cli. Numbers and contexts are the file's bytes, shown in its encoding.
namespace OperationText {

// "Номер 101: контекст office → sales"
QString contextChange(const QByteArray &number, const QByteArray &oldContext, const QByteArray &newContext,
                      DisplayText::Encoding encoding);
// "Номер 101: текст номера изменён"
QString textEdit(const QByteArray &number, DisplayText::Encoding encoding);
// "Новый номер 105"
QString added(const QByteArray &number, DisplayText::Encoding encoding);
// "Удалён номер 102"
QString deleted(const QByteArray &number, DisplayText::Encoding encoding);
// "Проверка базы: исправлено 3 номера" ("Проверка базы: концы строк" when
// only the line ends changed)
QString check(qsizetype repaired);
// "Массовая смена контекста: 412 номеров → blocked"
QString massSwitch(qsizetype changed, const QByteArray &context, DisplayText::Encoding encoding);
// "Сохранение плана набора"
QString dialplanSave();

// "номер", "номера" or "номеров", as Russian counts them.
QString numbersWord(qsizetype count);

} // namespace OperationText
