#pragma once

#include <QString>

// What a window asks of the FTP session after it changed a data file. The
// login dialog, which carries the session, provides it; a window gets it from
// the shell.
class FtpTransfers
{
public:
    virtual ~FtpTransfers() = default;

    // After a data file (SipFileName or DialplanFileName) was written: in FTP
    // mode stores the working copy on the server; in local mode does nothing.
    // A failure is told to the user in a box; false when the change did not
    // reach the server.
    virtual bool storeWritten(const QString &name) = 0;
    // Fetches the remote file into the working copy of the same name; false
    // when no new copy was fetched.
    virtual bool FtpDownload(const QString &name) = 0;
};
