/*
 * Turns the bytes of a control connection into replies in two steps. takeLine cuts whole lines off
 * a buffer. feedLine groups those lines into replies, keeping the reply that is still open between
 * calls, and clear drops a reply that is half read.
 */
#include "ftp/FtpReply.h"

#include <QStringList>

#include <utility>

namespace {

// The code of a line that starts with three digits, else 0.
int leadingCode(const QByteArray &line)
{
    if (line.size() < 3)
        return 0;
    for (int i = 0; i < 3; ++i) {
        if (line.at(i) < '0' || line.at(i) > '9')
            return 0;
    }
    // The first digit must be 1 to 5, so "600 x" or "12" give 0.
    if (line.at(0) < '1' || line.at(0) > '5')
        return 0;
    return line.left(3).toInt();
}

} // namespace

QString FtpReply::text() const
{
    QStringList out;
    for (const QByteArray &line : lines)
        out.append(QString::fromUtf8(line));
    return out.join(QLatin1Char('\n'));
}

std::optional<QByteArray> FtpReplyReader::takeLine(QByteArray *buffer)
{
    const qsizetype end = buffer->indexOf('\n');
    if (end < 0)
        return std::nullopt;
    QByteArray line = buffer->left(end);
    buffer->remove(0, end + 1);
    // A lone LF also ends a line; a CR is removed only when it stands just before the LF.
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

std::optional<FtpReply> FtpReplyReader::feedLine(const QByteArray &line)
{
    const int code = leadingCode(line);
    // A line of exactly three digits counts as ending in a space, so "200" alone is a complete
    // reply.
    const char mark = line.size() > 3 ? line.at(3) : ' ';
    if (!m_inReply) {
        if (code == 0 || (mark != ' ' && mark != '-'))
            return std::nullopt;
        m_open = { code, { line } };
        if (mark == ' ')
            return std::exchange(m_open, {});
        m_inReply = true;
        return std::nullopt;
    }
    m_open.lines.append(line);
    // Inner lines with another code, or with the same code and '-', are kept as text and do not
    // end the reply.
    if (code == m_open.code && mark == ' ') {
        m_inReply = false;
        return std::exchange(m_open, {});
    }
    return std::nullopt;
}

void FtpReplyReader::clear()
{
    m_open = {};
    m_inReply = false;
}
