/*
 * Makes the temporary folder current, writes a settings file there, answers every message box with
 * OK, then shows the window on its AMI tab.
 */
#include "ConsoleWindow.h"

#include "app/gui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>

ConsoleWindow::ConsoleWindow()
{
    QDir::setCurrent(m_dir.path());
    QFile settings(QStringLiteral("Vestaro.conf"));
    // If the settings cannot be written, no window is made and ok() reports false.
    if (!settings.open(QIODevice::WriteOnly) || settings.write("client=off\r\n") < 0)
        return;
    settings.close();
    MessageBox::setHandler([](MessageBox::Kind, const QString &) { return MessageBox::Ok; });

    m_frm = std::make_unique<Tfrm>();
    m_frm->show();
    m_frm->PGcontrol->setCurrentIndex(Tfrm::TabAmi);
    QCoreApplication::processEvents();
}
