#pragma once

#include "peers/SipDriver.h"

#include <QWidget>

class QLabel;
class QRadioButton;

// Which SIP channel driver the number base is for: the caption "Драйвер SIP"
// and a radio button for each driver.
class SipDriverChoice : public QWidget
{
    Q_OBJECT
public:
    explicit SipDriverChoice(QWidget *parent);

    SipDriver driver() const;
    // The program's own selection: no driverChanged.
    void setDriver(SipDriver driver);

    QLabel *caption;
    QRadioButton *RadioSipDriverChanSip;
    QRadioButton *RadioSipDriverPjsip;

signals:
    // The user picked the other driver.
    void driverChanged(SipDriver driver);

private:
    bool m_setting = false;
};
