/*
 * Builds a caption and two radio buttons in one QButtonGroup, so exactly one SIP driver is
 * checked. A user pick emits driverChanged with the newly checked driver. setDriver checks a
 * button with m_setting raised, so its own selection stays silent.
 */
#include "app/gui/SipDriverChoice.h"

#include "app/gui/Widgets.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScopedValueRollback>

using Widgets::named;

SipDriverChoice::SipDriverChoice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SipDriverChoice"));
    caption = named(new QLabel(QStringLiteral("Драйвер SIP"), this), "SipDriverCaption");
    caption->setAccessibleName(caption->text());
    RadioSipDriverChanSip = named(new QRadioButton(QStringLiteral("chan_sip (sip.conf)"), this), "RadioSipDriverChanSip");
    RadioSipDriverPjsip = named(new QRadioButton(QStringLiteral("PJSIP (pjsip.conf)"), this), "RadioSipDriverPjsip");
    auto *group = new QButtonGroup(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(caption);
    for (QRadioButton *radio : {RadioSipDriverChanSip, RadioSipDriverPjsip}) {
        group->addButton(radio);
        layout->addWidget(radio);
        // Of the two toggled calls a switch fires, only the newly checked button emits.
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked && !m_setting)
                emit driverChanged(driver());
        });
    }
    layout->addStretch(1);
    RadioSipDriverChanSip->setChecked(true);
}

SipDriver SipDriverChoice::driver() const
{
    // Anything other than the PJSIP button being checked reads as chan_sip.
    return RadioSipDriverPjsip->isChecked() ? SipDriver::Pjsip : SipDriver::ChanSip;
}

void SipDriverChoice::setDriver(SipDriver driver)
{
    // The handlers run inside setChecked and see m_setting true. It is restored when the call
    // returns.
    const QScopedValueRollback<bool> setting(m_setting, true);
    (driver == SipDriver::Pjsip ? RadioSipDriverPjsip : RadioSipDriverChanSip)->setChecked(true);
}
