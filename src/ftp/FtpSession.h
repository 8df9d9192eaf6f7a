#pragma once

#include "ftp/FileTransfer.h"
#include "ftp/FtpListing.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

struct AppState;

// The program's one FTP session: the connection kept for the whole run (FTP,
// FTP with TLS or SFTP, as the settings say), the login, the server's
// directory and its listing, and the transfers between the files on the
// server and their local working copies (in the session's own folder,
// WorkingCopies::workingCopyPath). Failures come back as false with the
// message; telling the user is the window layer's part.
class FtpSession : public QObject
{
    Q_OBJECT
public:
    explicit FtpSession(AppState &state, QObject *parent = nullptr);
    ~FtpSession() override;

    // The connection of the protocol the last connect used (the settings'
    // protocol before the first).
    FileTransfer *client() { return m_client; }
    // Kept for the connection of any protocol.
    void setTimeouts(int connectMs, int replyMs, int dataMs);
    void setKnownHostsPath(const QString &path);
    // Where SFTP looks for the keys of a key login (~/.ssh when empty).
    void setKeyFolder(const QString &folder);
    // Asked when a server shows an identity not seen before.
    void setTrustQuestion(FileTransfer::TrustQuestion question);

    QString FtpUser;
    // Kept in memory only, for reconnections: never written, logged or shown.
    QString FtpPassword;
    QList<FtpEntry> RemoteListing;
    // The server announced that it closes the connection (421).
    bool ReconnectRequested = false;
    // Texts for the login dialog's status line ("Загрузка...").
    std::function<void(const QString &)> onStatus;

    // Gives the connection of the settings' protocol FtpHost, FtpPort,
    // FtpUser and FtpPassword and connects.
    bool connectClient(QString *error);
    // Connected, or connected again with what the client holds (two tries).
    bool ensureConnected(QString *error);
    // Changes to dir, switches to ASCII and takes the listing.
    bool FtpEnterDirectory(const QString &dir, QString *error);
    // True when the last listing has a file of exactly that name.
    bool FtpFileListed(const QString &name) const;

    enum class Fetch { Fetched, NotListed, Failed };
    // Fetches the remote file into its working copy; the old copy is replaced
    // only when the whole file has arrived.
    Fetch FtpDownload(const QString &remoteName, QString *error);
    // Stores the working copy at localPath under remoteName in the current
    // remote directory. The copy is marked unsent until an upload of it succeeds.
    bool FtpUpload(const QString &localPath, const QString &remoteName, QString *error);
    // Stores a copy of the local file (a backup) without touching the marks
    // of the working copies.
    bool FtpStoreCopy(const QString &name, const QString &remoteName, QString *error);

signals:
    // The protocol log of whichever connection is in use.
    void logLine(FileTransfer::LogKind kind, const QByteArray &line);

private:
    void useProtocol(TransferProtocol protocol);

    AppState &m_state;
    FileTransfer *m_client = nullptr;
    int m_timeouts[3] = { FileTransfer::kDefaultTimeoutMs, FileTransfer::kDefaultTimeoutMs,
        FileTransfer::kDefaultTimeoutMs };
    QString m_knownHostsPath;
    QString m_keyFolder;
    FileTransfer::TrustQuestion m_trustQuestion;
};
