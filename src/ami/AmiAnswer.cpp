/*
 * Gathers lines into one message until an empty line ends it. The message is kept only if one of
 * its lines carries this action's ActionID; otherwise it is cleared and gathering starts over.
 * Once complete, the answer ignores further input.
 */
#include "ami/AmiAnswer.h"

namespace {

bool carriesId(const QByteArray &line, const QByteArray &id)
{
    // The key matches in any letter case and the value is trimmed, so "ActionID: 42" and
    // "actionid:42" both match id 42; a line holding only the key matches nothing.
    static const QByteArray key = "actionid:";
    return line.size() > key.size() && line.left(key.size()).toLower() == key
        && line.mid(key.size()).trimmed() == id;
}

} // namespace

AmiAnswer::AmiAnswer(int actionId)
    : m_id(QByteArray::number(actionId))
{
}

bool AmiAnswer::feed(const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines) {
        if (m_complete)
            break;
        if (!line.isEmpty()) {
            m_message.append(line);
            continue;
        }
        // In a "Response: Follows" message an empty line is part of the output until the last line
        // gathered is "--END COMMAND--".
        const bool follows = !m_message.isEmpty() && m_message.first() == "Response: Follows";
        if (follows && m_message.last() != "--END COMMAND--") {
            m_message.append(line); // an empty line of the command's output
            continue;
        }
        const bool ours = std::any_of(m_message.cbegin(), m_message.cend(),
                                      [this](const QByteArray &l) { return carriesId(l, m_id); });
        if (ours)
            m_complete = true;
        else
            m_message.clear();
    }
    return m_complete;
}

bool AmiAnswer::isError() const
{
    return !m_message.isEmpty() && m_message.first() == "Response: Error";
}
