#pragma once

#include <QString>

// Where the history of an exchange's files is kept, and who records in it.
//
// Each exchange has one bare git repository under the history folder
// ($XDG_DATA_HOME/vestaro/history, ~/.local/share/vestaro/history when the
// variable is not set), named after the exchange: the FTP host and port in FTP
// mode, the folder of the data files in local mode.
namespace HistoryPlace {

QString rootFolder();

// One exchange's history: its name ("pbx.example.org-21" for an FTP host and
// port, "etc-asterisk" for the local folder /etc/asterisk; characters a file
// name should not hold become '_') and what it stands for ("ftp://host:port",
// or the folder's absolute path), which the repository keeps so that two
// exchanges whose names meet stay apart.
struct Place {
    QString name;
    QString source;
    bool isNull() const { return name.isEmpty(); }
};

Place ftpPlace(const QString &host, const QString &port);
// A relative folder counts from the current one.
Place folderPlace(const QString &folder);
// The place of the folder that holds a local data file.
Place placeOfFile(const QString &filePath);

// The repository of a place: rootFolder()/name.git, or, when that one already
// keeps another source, rootFolder()/name-XXXXXXXX.git (a hash of the source).
QString repositoryPath(const Place &place);
// The file in a repository that names its source.
QString sourceFile(const QString &repositoryPath);

// The operating-system user and the host name, as the author of a change.
struct Author {
    QString user;
    QString host;
};
Author currentAuthor();

} // namespace HistoryPlace
