// The protocol log and the connection watch.
#include "ftp/gui/Tftpfrm.h"

#include "app/gui/BusyScope.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "ftp/FtpLog.h"
#include "ftp/FtpSession.h"
#include "ftp/WorkingCopies.h"

#include <QScopedValueRollback>
#include <QTime>
#include <QTimer>

void Tftpfrm::AppendLogLines(const QString &prefix, const QString &data)
{
    for (const QString &line : FtpLog::splitLines(data))
        emit logEntry(prefix + line, true);
}

void Tftpfrm::idLogReceived(const QByteArray &data)
{
    if (data.startsWith("530")) {
        // Shown once the call that got it has ended; the lines of one reply
        // make one box.
        const bool first = m_pending530.isEmpty();
        m_pending530 += QString::fromUtf8(data);
        if (first) {
            BusyScope::whenIdle(this, [this] {
                const QString text = std::exchange(m_pending530, {});
                MessageBox::error(boxParent(), QStringLiteral("Ошибка сервер ответил: ") + text);
            });
        }
        return;
    }
    if (data.startsWith("421"))
        m_session->ReconnectRequested = true;
    AppendLogLines(FtpLog::receivedPrefix(QTime::currentTime()), QString::fromUtf8(data));
}

void Tftpfrm::idLogSent(const QByteArray &data)
{
    if (data.startsWith("PASS")) {
        emit logEntry(FtpLog::maskedPassword(), false);
        return;
    }
    AppendLogLines(FtpLog::sentPrefix(QTime::currentTime()), QString::fromUtf8(data));
}

void Tftpfrm::idLogNote(const QByteArray &data)
{
    AppendLogLines(FtpLog::notePrefix(QTime::currentTime()), QString::fromUtf8(data));
}

void Tftpfrm::TimTimer()
{
    // A call under way ends first (its own waits run the event loop), and a
    // tick whose message box is open is not overtaken by the next.
    if (BusyScope::isBusy() || m_inTick)
        return;
    const QScopedValueRollback<bool> inTick(m_inTick, true);
    if (m_session->ReconnectRequested)
        reconnectCycle();
    if (m_session->client()->isConnected()) {
        m_shell->setStatusText(4, QStringLiteral("FTP: Подключен"));
        return;
    }
    Tim->stop();
    m_shell->setStatusText(4, QStringLiteral("FTP: Отключен"));
    saveCopiesAfterLoss();
    emit connectionLost();
}

// The server said it closes the connection (421): log in again, keeping the
// directory and the working copies as they are.
void Tftpfrm::reconnectCycle()
{
    emit logCleared();
    Tim->stop();
    QString error;
    bool ok;
    {
        const BusyScope busy;
        FileTransfer *client = m_session->client();
        // The server may have closed its side already; then there is no one to say goodbye to.
        if (client->isConnected())
            client->disconnectFromHost();
        client->closeSocket();
        ok = client->connectToHost();
        if (!ok)
            error = client->errorString();
    }
    m_session->ReconnectRequested = false;
    if (!ok) {
        // What follows in the tick treats the connection as lost.
        MessageBox::error(boxParent(), error);
        return;
    }
    Tim->start();
}

void Tftpfrm::saveCopiesAfterLoss()
{
    // Any failure is told by the copy itself; the recovery dialog follows anyway.
    m_shell->CopyDataFilesTo(WorkingCopies::kSessionFolder);
}
