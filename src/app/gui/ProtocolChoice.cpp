/*
 * Builds a caption and three radio buttons in one QButtonGroup, so exactly one protocol is
 * checked. A user pick emits protocolChanged with the previous and new protocol, taken from
 * m_shown. setProtocol checks a button with m_setting raised, so the handlers stay silent. It then
 * records the protocol in m_shown, so the next user pick reports the right previous value.
 */
#include "app/gui/ProtocolChoice.h"

#include "app/gui/Widgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScopedValueRollback>

using Widgets::named;

ProtocolChoice::ProtocolChoice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProtocolChoice"));
    caption = named(new QLabel(QStringLiteral("Протокол"), this), "ProtocolCaption");
    caption->setAccessibleName(caption->text());
    RadioProtocolFtp = named(new QRadioButton(QStringLiteral("FTP"), this), "RadioProtocolFtp");
    RadioProtocolFtps = named(new QRadioButton(QStringLiteral("FTP с шифрованием (TLS)"), this), "RadioProtocolFtps");
    RadioProtocolSftp = named(new QRadioButton(QStringLiteral("SFTP (SSH)"), this), "RadioProtocolSftp");
    auto *group = new QButtonGroup(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(caption);
    for (QRadioButton *radio : { RadioProtocolFtp, RadioProtocolFtps, RadioProtocolSftp }) {
        group->addButton(radio);
        layout->addWidget(radio);
        // Switching fires toggled twice, once unchecking the old button and once checking the new
        // one. Only the checked call acts.
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (!checked || m_setting)
                return;
            // Stores the newly checked protocol in m_shown and hands back the one it replaces.
            const TransferProtocol previous = std::exchange(m_shown, protocol());
            emit protocolChanged(previous, m_shown);
        });
    }
    layout->addStretch(1);
    // This runs before anyone outside can connect, so the signal it emits here reaches no
    // receiver.
    RadioProtocolFtp->setChecked(true);
}

QRadioButton *ProtocolChoice::button(TransferProtocol protocol) const
{
    switch (protocol) {
    case TransferProtocol::Ftps:
        return RadioProtocolFtps;
    case TransferProtocol::Sftp:
        return RadioProtocolSftp;
    case TransferProtocol::Ftp:
        break;
    }
    return RadioProtocolFtp;
}

// The button group keeps the radios exclusive. When neither FTPS nor SFTP is checked, the result
// reads as FTP.
TransferProtocol ProtocolChoice::protocol() const
{
    if (RadioProtocolFtps->isChecked())
        return TransferProtocol::Ftps;
    if (RadioProtocolSftp->isChecked())
        return TransferProtocol::Sftp;
    return TransferProtocol::Ftp;
}

void ProtocolChoice::setProtocol(TransferProtocol protocol)
{
    // setChecked runs the toggled handlers synchronously, so they see m_setting true. The rollback
    // restores it on return.
    const QScopedValueRollback<bool> setting(m_setting, true);
    button(protocol)->setChecked(true);
    // Updated here because the handler returned early without touching m_shown.
    m_shown = protocol;
}
