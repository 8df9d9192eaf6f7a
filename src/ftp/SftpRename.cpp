// Replacing a file by renaming another over it.
//
// SFTP version 3 renames only onto a free name. OpenSSH's servers offer
// "posix-rename@openssh.com", which replaces the target in one step; libssh
// uses it from 0.11 on, and for 0.10 the request is sent here. Servers
// without it get the old file removed first, then the rename.
#include "ftp/SftpWorker.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <QtEndian>

namespace {

#if LIBSSH_VERSION_INT < SSH_VERSION_INT(0, 11, 0)
constexpr quint8 kExtended = 200;
constexpr quint8 kStatus = 101;

void putString(QByteArray *packet, const QByteArray &text)
{
    char length[4];
    qToBigEndian(quint32(text.size()), length);
    packet->append(length, 4);
    packet->append(text);
}

bool readExactly(ssh_channel channel, char *into, int count)
{
    for (int at = 0; at < count;) {
        const int n = ssh_channel_read(channel, into + at, uint32_t(count - at), 0);
        if (n < 0 || (n == 0 && (ssh_channel_is_eof(channel) || ssh_channel_is_closed(channel))))
            return false;
        at += n;
    }
    return true;
}

// Sends the request between the library's own calls (none is waiting for an
// answer then) and reads its status reply off the channel. *status is the
// server's status code; false when the connection failed.
bool posixRename(sftp_session sftp, const QByteArray &from, const QByteArray &to, quint32 *status)
{
    const quint32 id = ++sftp->id_counter;
    QByteArray body;
    body.append(char(kExtended));
    char number[4];
    qToBigEndian(id, number);
    body.append(number, 4);
    putString(&body, "posix-rename@openssh.com");
    putString(&body, from);
    putString(&body, to);
    QByteArray packet(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), packet.data());
    packet += body;
    for (qsizetype at = 0; at < packet.size();) {
        const int n = ssh_channel_write(sftp->channel, packet.constData() + at, uint32_t(packet.size() - at));
        if (n <= 0)
            return false;
        at += n;
    }
    char head[4];
    if (!readExactly(sftp->channel, head, 4))
        return false;
    const quint32 length = qFromBigEndian<quint32>(head);
    if (length < 9 || length > 256 * 1024)
        return false;
    QByteArray reply(int(length), Qt::Uninitialized);
    if (!readExactly(sftp->channel, reply.data(), int(length)))
        return false;
    if (quint8(reply[0]) != kStatus || qFromBigEndian<quint32>(reply.constData() + 1) != id)
        return false;
    *status = qFromBigEndian<quint32>(reply.constData() + 5);
    return true;
}
#endif

} // namespace

bool SftpWorker::renameOver(const QByteArray &from, const QByteArray &to)
{
    const QByteArray names = from.mid(from.lastIndexOf('/') + 1) + ' ' + to.mid(to.lastIndexOf('/') + 1);
    if (sftp_extension_supported(m_sftp, "posix-rename@openssh.com", "1")) {
        sent("SFTP posix-rename " + names);
#if LIBSSH_VERSION_INT < SSH_VERSION_INT(0, 11, 0)
        quint32 status = SSH_FX_FAILURE;
        if (!posixRename(m_sftp, from, to, &status)) {
            // Out of step with the server now: the session cannot go on.
            cutOff();
            m_connected = false;
            return false;
        }
        if (status != SSH_FX_OK) {
            m_sftp->errnum = int(status);
            return false;
        }
#else
        if (sftp_rename(m_sftp, from.constData(), to.constData()) != 0)
            return false;
#endif
        received("SFTP OK");
        return true;
    }
    sent("SFTP rename " + names);
    if (sftp_rename(m_sftp, from.constData(), to.constData()) == 0) {
        received("SFTP OK");
        return true;
    }
    const int code = sftp_get_error(m_sftp);
    if (code == SSH_FX_NO_CONNECTION || code == SSH_FX_CONNECTION_LOST || !m_connected)
        return false;
    // The target's name is taken: the old file goes first. Its replacement is
    // complete under the temporary name, so a break here loses nothing.
    emit logLine(FileTransfer::LogKind::Note,
        "Сервер не заменяет файл при переименовании: старый файл удаляется перед переименованием\r\n");
    sent("SFTP remove " + to.mid(to.lastIndexOf('/') + 1));
    if (sftp_unlink(m_sftp, to.constData()) != 0)
        return false;
    received("SFTP OK");
    sent("SFTP rename " + names);
    if (sftp_rename(m_sftp, from.constData(), to.constData()) != 0)
        return false;
    received("SFTP OK");
    return true;
}
