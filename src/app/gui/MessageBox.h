#pragma once

#include <QString>

#include <functional>

class QWidget;

// Every message the program shows goes through here, so that tests can read
// each text and answer it instead of a person.
class MessageBox
{
public:
    enum Kind { Warning, Error, Information, Confirmation };
    enum Answer { Ok, Yes, No };

    static void warning(QWidget *parent, const QString &text);
    static void error(QWidget *parent, const QString &text);
    static void information(QWidget *parent, const QString &text);
    // True only when the user answers "Да".
    static bool confirm(QWidget *parent, const QString &text);

    // Test seam: while a handler is set no box is shown; the handler gets each
    // box's kind and text and gives the answer. An empty handler restores the
    // real boxes.
    using Handler = std::function<Answer(Kind kind, const QString &text)>;
    static void setHandler(Handler handler);

private:
    static Answer show(QWidget *parent, Kind kind, const QString &text);
};
