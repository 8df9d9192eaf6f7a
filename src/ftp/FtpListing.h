#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// One entry of a remote directory listing.
struct FtpEntry {
    QByteArray name;
    bool isDirectory = false;
    qint64 size = -1; // -1 when the listing does not say
};

// Listings as servers write them. LIST has no standard form: Unix-style lines
// ("-rw-r--r-- 1 owner group 1234 Jan 15 10:30 name") and DOS-style lines
// ("01-15-24  10:30AM  1234 name", "<DIR>" for folders) are understood. MLSD
// lines are "fact=value;...; name" (RFC 3659). Lines that are not entries
// ("total 12", ".", "..") give nothing.
namespace FtpListing {

std::optional<FtpEntry> parseListLine(const QByteArray &line);
std::optional<FtpEntry> parseMlsdLine(const QByteArray &line);
// The entries of a whole listing, in order.
QList<FtpEntry> parse(const QList<QByteArray> &lines, bool mlsd);

} // namespace FtpListing
