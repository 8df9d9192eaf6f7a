#pragma once

#include "ftp/TransferProtocol.h"

#include <QWidget>

class QLabel;
class QRadioButton;

// How FTP mode reaches the exchange: the caption "Протокол" and a radio button
// for each protocol.
class ProtocolChoice : public QWidget
{
    Q_OBJECT
public:
    explicit ProtocolChoice(QWidget *parent);

    TransferProtocol protocol() const;
    // The program's own selection: no protocolChanged.
    void setProtocol(TransferProtocol protocol);

    QLabel *caption;
    QRadioButton *RadioProtocolFtp;
    QRadioButton *RadioProtocolFtps;
    QRadioButton *RadioProtocolSftp;

signals:
    // The user picked another protocol.
    void protocolChanged(TransferProtocol previous, TransferProtocol current);

private:
    QRadioButton *button(TransferProtocol protocol) const;

    TransferProtocol m_shown = TransferProtocol::Ftp;
    bool m_setting = false;
};
