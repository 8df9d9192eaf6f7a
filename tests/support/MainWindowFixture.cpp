/*
 * Writes the standard working directory the main window starts in, and gives each window test a
 * fresh directory and message log. writeStandardDir writes the settings, SIP base and dialplan
 * into the current directory. That directory is the one the WorkDir made by init switched to, so
 * init must run first.
 */
#include "support/MainWindowFixture.h"

#include "app/gui/Tfrm.h"

#include <QtTest>

namespace Fixture {

QByteArray localSettings(const QByteArray &sip, const QByteArray &dialplan)
{
    // Settings lines end in CR LF, and by default sip_base and extensions name the two files
    // writeStandardDir writes.
    return "client=off\r\nsip_base=" + sip + "\r\nextensions=" + dialplan + "\r\nbackup=off\r\n";
}

QByteArray sipConf()
{
    // Line ends are mixed CR LF and LF, one comment holds non-UTF-8 bytes, and the last line has
    // no line end, so readers meet all these cases in one file.
    return QByteArrayLiteral("; peers\r\n"
                             "[general]\r\n"
                             "context=default\r\n"
                             "\r\n"
                             "[office-phone](!)\r\n"
                             "type=friend\r\n"
                             "\r\n"
                             "[100](office-phone)\r\n"
                             "secret=a\r\n"
                             "context=office\r\n"
                             "\r\n"
                             "[101]\n"
                             "; \xcf\xf0\xee\xe4\xe0\xe6\xe8\n" // a Windows-1251 comment
                             "context = sales ; moved in May\n"
                             "[102]\r\n"
                             "secret=c\r\n"
                             "[trunk]\r\n"
                             "context=from-trunk\r\n"
                             "[103]\r\n"
                             "context=night");
}

QByteArray extensionsConf()
{
    return QByteArrayLiteral("[general]\r\nstatic=yes\r\n\r\n[office]\r\nexten => _1XX,1,Dial(SIP/${EXTEN})\r\n"
                             "[sales]\r\ninclude => office\r\n[from-trunk]\r\nexten => s,1,Answer()\r\n");
}

void writeStandardDir()
{
    TestFiles::write(QStringLiteral("Vestaro.conf"), localSettings());
    TestFiles::write(QStringLiteral("sip.conf"), sipConf());
    TestFiles::write(QStringLiteral("extensions.conf"), extensionsConf());
}

bool start(Tfrm &frm)
{
    frm.show();
    // Polls until isStarted is true, and returns false if 10000 ms pass first.
    return QTest::qWaitFor([&frm] { return frm.isStarted(); }, 10000);
}

} // namespace Fixture

#include "app/TextFile.h"

void WindowTestCase::init()
{
    m_dir = new WorkDir;
    m_messages = new MessageLog;
}

void WindowTestCase::cleanup()
{
    // The read hook is cleared and the message log deleted before the WorkDir, whose destructor
    // restores the previous current directory.
    TextFile::setReadHook({});
    delete m_messages;
    m_messages = nullptr;
    delete m_dir;
    m_dir = nullptr;
}
