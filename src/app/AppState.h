#pragma once

#include "app/DataWrite.h"
#include "app/DisplayText.h"
#include "app/ProgramSettings.h"
#include "peers/NumberList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// State shared by the tabs and dialogs of one run: which files are worked on,
// what the last load found, and the FTP session flags.
struct AppState {
    // The program's settings as the configuration tab last loaded, saved or
    // switched them; the windows read the source mode and the rest from here.
    ProgramSettings Settings;

    // Names under which sip.conf and extensions.conf are read and written: the
    // local paths, the FTP working copies, or the copies saved after a lost
    // FTP connection.
    QString SipFileName;
    QString DialplanFileName;
    QString FtpHost;
    QString FtpPort;

    bool SettingsLoaded = false;
    bool SipFileLoaded = false;
    bool DialplanLoaded = false;

    // The one encoding of each data file, decided from its whole content at
    // each read (DisplayText::detect); what is shown from a file and what the
    // user types into it use it.
    DisplayText::Encoding SipEncoding = DisplayText::Encoding::Utf8;
    DisplayText::Encoding DialplanEncoding = DisplayText::Encoding::Utf8;

    // The driver the loaded number base plainly is for, when that is not the
    // chosen one (the status bar says so).
    std::optional<SipDriver> SipLooksLike;

    PeerBase::NumberList NumberList; // every number header of sip.conf, file order
    int NumberCount = 0;
    QList<QByteArray> ContextList; // every context of extensions.conf, file order
    int ContextCount = 0;
    QList<QByteArray> PeerText; // the lines of the number shown last

    bool FtpConnected = false;
    bool FtpLoggedIn = false;
    bool LocalFallback = false;
    QString RemoteDir;
    // Working copies this run fetched from the FTP server; removed at exit.
    QStringList FetchedWorkingCopies;
    // Working copies whose last upload did not reach the server: they hold the
    // only copy of a change, so they are kept aside rather than removed.
    QStringList UnsentWorkingCopies;
};

// The part of a path after its last '\', '/' or ':'.
QString BareFileName(const QString &path);

// A write of one of the data files, as the history records it: the operation,
// the numbers it touched, and the exchange (in FTP mode the server's, in local
// mode the file's folder).
// The exchange whose history holds the changes of the data file path.
HistoryPlace::Place historyPlace(const AppState &state, const QString &path);
DataWrite::Request dataWrite(const AppState &state, const QString &path, DataWrite::FileKind kind,
                             const QString &operation, const QList<QByteArray> &numbers = {});
