#include "ConsoleWindow.h"

#include "app/gui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>

#include <algorithm>

ConsoleWindow::ConsoleWindow()
{
    QDir::setCurrent(m_dir.path());
    QFile settings(QStringLiteral("Vestaro.conf"));
    if (!settings.open(QIODevice::WriteOnly) || settings.write("client=off\r\n") < 0)
        return;
    settings.close();
    MessageBox::setHandler([](MessageBox::Kind, const QString &) { return MessageBox::Ok; });

    m_frm = std::make_unique<Tfrm>();
    m_frm->show();
    m_frm->PGcontrol->setCurrentIndex(Tfrm::TabAmi);
    QCoreApplication::processEvents();
}

void useOffscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
