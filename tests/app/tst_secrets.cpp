// No password typed into the program reaches a file or the screen as typed:
// after a login to the exchange's manager interface and a template saved with
// a password, every file the program may have written (the working folder with
// its settings, backups and saved copies, and the user's configuration and
// data folders) is searched for each password.
#include "../ami/FakeAmiServer.h"

#include "ami/gui/AmiTab.h"
#include "ami/gui/AmiTerminal.h"
#include "ami/gui/Tfrmcfg.h"
#include "app/gui/FileDialog.h"
#include "app/gui/Tfrm.h"
#include "peers/gui/Tfrm_newsip.h"
#include "support/MainWindowFixture.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

namespace {

// Every file under the folders, with what it holds.
QList<QPair<QString, QByteArray>> filesUnder(const QStringList &folders)
{
    QList<QPair<QString, QByteArray>> files;
    for (const QString &folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.append({ path, TestFiles::read(path) });
        }
    }
    return files;
}

} // namespace

class TestSecrets : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void passwordsStayOutOfFiles();
};

void TestSecrets::initTestCase()
{
    // The template key and any other per-user file go to test folders.
    QStandardPaths::setTestModeEnabled(true);
}

void TestSecrets::cleanup()
{
    FileDialog::setHandler({});
    WindowTestCase::cleanup();
}

void TestSecrets::passwordsStayOutOfFiles()
{
    const QByteArray amiPassword(FakeAmiServer::kSecret);
    const QString templatePassword = QStringLiteral("Tpl-58-qz");
    Fixture::writeStandardDir();
    TestFiles::write(m_dir->file(QStringLiteral("Vestaro.conf")),
        QByteArray(Fixture::localSettings()).replace("backup=off", "backup=on"));
    Tfrm frm;
    QVERIFY(Fixture::start(frm));

    // Logged in to the manager interface with the password typed in its dialog.
    FakeAmiServer server;
    Tfrmcfg *cfg = frm.frmcfg;
    cfg->lb_server_ip->setText(QStringLiteral("127.0.0.1"));
    cfg->lb_server_port->setText(QString::number(server.port()));
    cfg->lb_username->setText(QString::fromLatin1(FakeAmiServer::kUser));
    cfg->lb_pwd->setText(QString::fromLatin1(amiPassword));
    cfg->btn1Click();
    frm.amiTab->ToolButton1->click();
    QTRY_COMPARE(frm.statusText(1), QStringLiteral("Вход выполнен"));

    // A template saved with a password.
    Tfrm_newsip *dlg = frm.frm_newsip;
    dlg->setContexts({ QStringLiteral("office") });
    dlg->FormShow();
    dlg->shtamp_btn->click();
    dlg->chk_s1->setChecked(true);
    dlg->lbe3->setText(templatePassword);
    const QString templateFile = m_dir->file(QStringLiteral("office.tpl"));
    FileDialog::setHandler([&](FileDialog::Kind, const QString &) { return templateFile; });
    dlg->save_shablon->click();
    QVERIFY(QFile::exists(templateFile));

    QVERIFY(!frm.amiTab->AMITerminal->toPlainText().contains(QString::fromLatin1(amiPassword)));
    frm.ResetSession();

    const QStringList folders {
        m_dir->path(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
    };
    const QList<QPair<QString, QByteArray>> files = filesUnder(folders);
    QStringList names;
    for (const auto &[path, bytes] : files) {
        names.append(QFileInfo(path).fileName());
        for (const QByteArray &password : { amiPassword, templatePassword.toUtf8() })
            QVERIFY2(!bytes.contains(password), qPrintable(path + QStringLiteral(" holds a password")));
    }
    // The search saw what the program wrote.
    for (const char *name : { "Vestaro.conf", "amiclient.conf", "office.tpl", "template.key" })
        QVERIFY2(names.contains(QLatin1String(name)), name);
    QVERIFY(QFile::exists(m_dir->file(QStringLiteral("backup/sip.conf"))));
}

QTEST_MAIN(TestSecrets)
#include "tst_secrets.moc"
