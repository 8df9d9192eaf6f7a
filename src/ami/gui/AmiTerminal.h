#pragma once

#include <QByteArray>
#include <QList>
#include <QPlainTextEdit>

// The console's terminal: read-only, white fixed-pitch text on black, never
// trimmed. Received lines are shown as the exchange sent them, decoded as UTF-8.
class AmiTerminal : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit AmiTerminal(QWidget *parent);

    // Each whole received line becomes one terminal line, empty ones included.
    void appendLines(const QList<QByteArray> &lines);
};
