#pragma once

#include <QObject>

// UI automation under Linux reads widgets over AT-SPI, which (with Qt 6.4) does
// not carry object names. When VESTARO_A11Y_IDS=1 is set, this filter gives
// every widget its object name as accessible description when it is polished,
// so scripts can find a control by the same name the program uses.
class A11yIds : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Installs the filter on the application when the variable asks for it.
    static bool installIfRequested(QObject *application);
    // True when VESTARO_A11Y_IDS=1 asks for object names as descriptions.
    static bool isRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
