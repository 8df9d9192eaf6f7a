#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every message the program shows goes through here, so that tests can read
// each text and answer it instead of a person.
class MessageBox
{
public:
    enum Kind { Warning, Error, Information, Confirmation, Question };
    // Question boxes answer with the index of the pressed button: Choice0 is
    // the first button, and so on.
    enum Answer { Ok, Yes, No, Choice0, Choice1, Choice2 };

    static void warning(QWidget *parent, const QString &text);
    static void error(QWidget *parent, const QString &text);
    static void information(QWidget *parent, const QString &text);
    // True only when the user answers "Да". A question whose "Да" is the risky
    // answer (trusting an unknown server) gives Enter to "Нет": defaultNo.
    static bool confirm(QWidget *parent, const QString &text, bool defaultNo = false);
    // A question with buttons of its own ("Сохранить", "Не сохранять", "Отмена").
    // Returns the index of the pressed button; Escape and the close box give
    // escapeIndex. At most three buttons.
    static int ask(QWidget *parent, const QString &text, const QStringList &buttons, int escapeIndex);

    // Test seam: while a handler is set no box is shown; the handler gets each
    // box's kind and text and gives the answer. An empty handler restores the
    // real boxes.
    using Handler = std::function<Answer(Kind kind, const QString &text)>;
    static void setHandler(Handler handler);

private:
    static Answer show(QWidget *parent, Kind kind, const QString &text, const QStringList &buttons = {},
                       int escapeIndex = 0, bool defaultNo = false);
};
