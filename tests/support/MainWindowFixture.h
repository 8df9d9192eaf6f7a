#pragma once

#include "support/TestSupport.h"

#include <QByteArray>

class Tfrm;

// Writes the files of a working directory for the main window to start in.
namespace Fixture {

QByteArray localSettings(const QByteArray &sip = "sip.conf", const QByteArray &dialplan = "extensions.conf");
// A small base: numbers 100 (office), 101 (sales), 102 (no context line),
// 103 (a context the dialplan lacks), a template and a trunk.
QByteArray sipConf();
QByteArray extensionsConf();
void writeStandardDir();

// Shows the window and waits until its start-up work has run.
bool start(Tfrm &frm);

} // namespace Fixture

#include <QObject>

// Base of the window test classes: each test runs in a fresh working directory
// with every message box answered by m_messages.
class WindowTestCase : public QObject
{
    Q_OBJECT
protected Q_SLOTS:
    void init();
    void cleanup();

protected:
    WorkDir *m_dir = nullptr;
    MessageLog *m_messages = nullptr;
};
