#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One message of the manager interface: the "Name: value" lines up to the
// empty line that ends it (an answer to an action, or an event).
struct AmiMessage {
    QList<QPair<QByteArray, QByteArray>> fields;

    // The value of the first field of that name (letter case ignored, as the
    // exchange reads headers), with the blanks after the colon removed.
    QByteArray value(const QByteArray &name) const;
    bool has(const QByteArray &name) const;
    QByteArray actionId() const { return value("ActionID"); }
    QByteArray event() const { return value("Event"); }
    QByteArray response() const { return value("Response"); }
};

// Collects whole received lines into messages. Empty lines between messages
// are skipped: the exchange sometimes ends an answer with more than one.
class AmiMessageReader
{
public:
    // The messages these lines complete, in order.
    QList<AmiMessage> feed(const QList<QByteArray> &lines);
    void clear() { m_current = {}; }

private:
    AmiMessage m_current;
};
