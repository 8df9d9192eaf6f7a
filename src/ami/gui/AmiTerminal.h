#pragma once

#include <QByteArray>
#include <QList>
#include <QPlainTextEdit>

// The console's terminal: read-only, white fixed-pitch text on black. Received
// lines are shown as the exchange sent them, decoded as UTF-8. A busy exchange
// sends events without end, so only the last kMaxLines lines are kept; older
// ones drop off the top and the program's memory stays bounded for days.
class AmiTerminal : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxLines = 100000;

    explicit AmiTerminal(QWidget *parent);

    // Each whole received line becomes one terminal line, empty ones included.
    void appendLines(const QList<QByteArray> &lines);
    // One line of the program's own ("Авторизация", an error).
    void appendNote(const QString &text);

private:
    void append(const QString &text, qsizetype lineCount);
};
