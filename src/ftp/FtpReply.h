#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One reply of an FTP server: its three-digit code and its lines, without
// their line ends.
struct FtpReply {
    int code = 0;
    QList<QByteArray> lines;

    bool isPreliminary() const { return code >= 100 && code < 200; }
    bool isComplete() const { return code >= 200 && code < 300; }
    bool isIntermediate() const { return code >= 300 && code < 400; }
    // The reply as the user reads it: its lines, decoded, joined by line feeds.
    QString text() const;
};

// Cuts the bytes of a control connection into lines, and lines into replies
// (RFC 959, 4.2): a reply of many lines opens with "123-" and ends with the
// first line that starts with the same code and a space.
class FtpReplyReader
{
public:
    // Takes the next whole line off the front of buffer, without its line end
    // (LF, or CR LF). Nothing while no line end has arrived.
    static std::optional<QByteArray> takeLine(QByteArray *buffer);

    // Feeds one line; returns the reply that this line completes. A line that
    // neither opens a reply nor belongs to an open one is dropped.
    std::optional<FtpReply> feedLine(const QByteArray &line);
    void clear();

private:
    FtpReply m_open;
    bool m_inReply = false;
};
