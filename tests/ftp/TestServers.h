#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// What the tests' server processes share: ports, files, and how they are
// started and stopped.
namespace TestServers {

// A port on 127.0.0.1 that was free a moment ago.
quint16 freePort();
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);
// The name of the user the tests run as.
QByteArray launchingUser();
QString python();
// Runs a server in a process group of its own, so that stopping it also ends
// the processes it forked for its sessions.
void prepare(QProcess &process);
// Waits until something listens on the port (while the process runs).
bool waitListening(const QProcess &process, quint16 port);
// Reads the "PORT <n>" line a Python server prints once it listens.
bool readPort(QProcess &process, quint16 *port, QString *error);
// Ends the server's process group by id.
void stop(QProcess &process);
// Ends every process below pid (sessions that left its process group).
void killDescendants(qint64 pid);
// Runs the tests' key maker (test_keys.py) with these arguments.
bool makeKeys(const QStringList &arguments, QString *error);

} // namespace TestServers
