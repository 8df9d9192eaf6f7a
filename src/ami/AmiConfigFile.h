#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// amiclient.conf: the address, the port and the login mode of the AMI console,
// kept between runs. It never holds the user name or the password.
namespace AmiConfigFile {

// Opened relative to the current directory at the moment of reading or writing.
inline constexpr char kFileName[] = "amiclient.conf";

// What a file sets; a key the file does not mention leaves the current value alone.
struct Values {
    std::optional<QByteArray> host;
    std::optional<QByteArray> port;
    std::optional<bool> md5;
};

// Spaces (not tabs) are removed from a whole line before its key is tested, so
// "port = 5038", "port=5038" and "p o r t=5038" all mean the same. Keys are
// case-sensitive, the value is everything after the first '=', a later line of
// a key overrides an earlier one, and only the exact value "on" turns MD5 on.
Values parse(const QList<QByteArray> &lines);

// Reads and parses the file; a file that is missing or cannot be read sets nothing.
Values read(const QString &fileName = QString::fromLatin1(kFileName));

// The three lines written, in their fixed order.
QList<QByteArray> serialize(const QByteArray &host, const QByteArray &port, bool md5);

} // namespace AmiConfigFile
