/*
 * Shared helpers for the verify tests. logIn points an AmiSession at a local FakeAmiServer with
 * the server's fixed user and secret and waits for the login. sipPeer forwards to the server's own
 * peer-field builder.
 */
#pragma once

#include "FakeAmiServer.h"
#include "ami/AmiSession.h"

#include <QSignalSpy>
#include <QTest>

// A session logged in to the scripted server.
inline bool logIn(AmiSession *session, const FakeAmiServer &server)
{
    // The spy is made before AmiLogin so an early loginAccepted is not missed. wait gives false
    // after 5000 ms without the signal, and callers check that with QVERIFY.
    QSignalSpy accepted(session, &AmiSession::loginAccepted);
    AmiSettings settings;
    settings.AmiHost = "127.0.0.1";
    settings.AmiPort = QByteArray::number(server.port());
    settings.AmiUser = FakeAmiServer::kUser;
    settings.AmiPassword = FakeAmiServer::kSecret;
    session->AmiLogin(settings, false);
    return accepted.wait(5000);
}

inline FakeAmiServer::Fields sipPeer(const QByteArray &context)
{
    return FakeAmiServer::sipPeer(context);
}
