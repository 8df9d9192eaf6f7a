#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>

// The exchange's answer to one action, picked out of everything it sends
// (events, answers to other actions): the message that carries the action's
// ActionID, up to the empty line that ends it. An older exchange answers a
// command with "Response: Follows" and raw output that may hold empty lines;
// that message ends at the empty line after "--END COMMAND--".
class AmiAnswer
{
public:
    explicit AmiAnswer(int actionId);

    // Takes received lines in order; true once the answer is complete (lines
    // after it are not looked at).
    bool feed(const QList<QByteArray> &lines);
    bool isComplete() const { return m_complete; }
    // The answer's lines, without the empty line that ends it.
    const QList<QByteArray> &lines() const { return m_message; }
    // The exchange refused the action ("Response: Error").
    bool isError() const;

private:
    QByteArray m_id;
    QList<QByteArray> m_message;
    bool m_complete = false;
};
