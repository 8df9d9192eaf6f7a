/*
 * Helpers over the shared run state: the bare file name of a path, and the history place and write
 * request for a data file, both of which depend on whether the source mode is FTP.
 */
#include "app/AppState.h"

QString BareFileName(const QString &path)
{
    qsizetype cut = -1;
    for (const QChar sep : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = qMax(cut, path.lastIndexOf(sep));
    // With no separator found, cut stays -1 and the whole path is returned; "C:\etc/sip.conf"
    // gives "sip.conf".
    return path.mid(cut + 1);
}

DataWrite::Request dataWrite(const AppState &state, const QString &path, DataWrite::FileKind kind,
                             const QString &operation, const QList<QByteArray> &numbers)
{
    DataWrite::Request request(path, kind);
    request.operation = operation;
    request.numbers = numbers;
    // Only FTP mode sets the history place here; in local mode the request keeps its own.
    if (state.Settings.mode == SourceMode::Ftp)
        request.history = historyPlace(state, path);
    return request;
}

HistoryPlace::Place historyPlace(const AppState &state, const QString &path)
{
    if (state.Settings.mode != SourceMode::Ftp)
        return HistoryPlace::placeOfFile(path);
    // The server the session logged in to, else the configured one.
    return state.FtpHost.isEmpty() ? HistoryPlace::ftpPlace(state.Settings.ftpHost, state.Settings.ftpPort)
                                   : HistoryPlace::ftpPlace(state.FtpHost, state.FtpPort);
}
