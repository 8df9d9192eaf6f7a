#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The message of a recorded change: the operation on its first line, then the
// file, the numbers the operation touched and where it came from, one per line:
//
//   Номер 101: контекст office → sales
//
//   Файл: sip.conf
//   Номера: 101
//   Источник: окно программы
//
// so that `git log` shows what happened, and `git log --grep` finds a number.
namespace ChangeMessage {

enum class Origin { Window, Tool };

// The operations the history itself records.
QString foundOperation();   // "Файл до изменений"
QString outsideOperation(); // "Изменено вне программы"
// Said when a write gives no operation of its own.
QString unnamedOperation(); // "Запись файла"

struct Fields {
    QString operation;
    QString fileName;
    QList<QByteArray> numbers;
    Origin origin = Origin::Window;
};

QByteArray compose(const Fields &fields);
// The fields of a message this program wrote; a message of another kind gives
// its first line as the operation and empty fields.
Fields parse(const QByteArray &message);

// "окно программы" or "vestaro-cli".
QString originText(Origin origin);

} // namespace ChangeMessage
