#pragma once

#include "ftp/FileTransfer.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

// What a connection logged and which identities it put to the trust
// question, for the tests to read; the question is answered with `trust`.
struct TransferLog {
    QList<QPair<FileTransfer::LogKind, QByteArray>> lines;
    QList<ServerIdentity> asked;
    bool trust = true;

    void attach(FileTransfer *client)
    {
        client->setTrustQuestion([this](const ServerIdentity &id) {
            asked.append(id);
            return trust;
        });
        QObject::connect(client, &FileTransfer::logLine, client,
            [this](FileTransfer::LogKind kind, const QByteArray &line) { lines.append({ kind, line }); });
    }
    // The position of the first line sent from `from` on that starts so; -1 when none.
    int sentAt(const QByteArray &start, int from = 0) const
    {
        for (int i = from; i < lines.size(); ++i) {
            if (lines[i].first == FileTransfer::LogKind::Sent && lines[i].second.startsWith(start))
                return i;
        }
        return -1;
    }
    bool sent(const QByteArray &start, int from = 0) const { return sentAt(start, from) >= 0; }
    bool contains(const QByteArray &text) const
    {
        for (const auto &line : lines) {
            if (line.second.contains(text))
                return true;
        }
        return false;
    }
};

// A client of one of the tests' servers on 127.0.0.1, with what it logged.
template <typename Server, typename Client>
struct ServerLink : TransferLog {
    Server server;
    Client client;

    template <typename Kind, typename Options>
    ServerLink(Kind kind, const Options &options, const QString &knownHosts)
        : server(kind, options)
    {
        client.setTimeouts(5000, 5000, 5000);
        client.setKnownHostsPath(knownHosts);
        attach(&client);
    }
    bool start()
    {
        QString error;
        if (!server.start(&error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        return true;
    }
    bool login(const QString &password = QString())
    {
        client.setLogin(QStringLiteral("127.0.0.1"), server.port(), server.user(),
            password.isEmpty() ? server.password() : password);
        return client.connectToHost();
    }
};
