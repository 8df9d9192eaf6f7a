// No password typed into the program reaches a file or the screen as typed:
// after logins over FTP and to the exchange's manager interface, a template
// saved with a password and a lost FTP connection, every file the program may
// have written (the working folder with its settings, backups and saved
// copies, the FTP server's folder, the user's configuration and data folders,
// every object of the change history) is searched for each password, and so
// are the protocol log and the terminal.
#include "../ami/FakeAmiServer.h"
#include "FtpDesk.h"

#include "ami/gui/AmiTab.h"
#include "ami/gui/AmiTerminal.h"
#include "ami/gui/Tfrmcfg.h"
#include "app/gui/FileDialog.h"
#include "app/gui/Tfrm.h"
#include "ftp/FtpSession.h"
#include "ftp/gui/TfrmErrorFTP.h"
#include "ftp/gui/Tftpfrm.h"
#include "history/HistoryPlace.h"
#include "history/HistoryRepo.h"
#include "peers/PeersFixture.h"
#include "peers/gui/Tfrm_newsip.h"
#include "support/MainWindowFixture.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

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

// Every object of every history repository, uncompressed: what git would show.
QList<QPair<QString, QByteArray>> historyObjects()
{
    QList<QPair<QString, QByteArray>> objects;
    QDirIterator it(HistoryPlace::rootFolder(), {QStringLiteral("*.git")}, QDir::Dirs);
    while (it.hasNext()) {
        const QString path = it.next();
        QString error;
        auto repo = HistoryRepo::open(path, false, {}, &error);
        if (!repo)
            continue;
        git_odb *odb = nullptr;
        if (git_repository_odb(&odb, repo->raw()) < 0)
            continue;
        struct Walk {
            git_odb *odb;
            QString path;
            QList<QPair<QString, QByteArray>> *objects;
        } walk{odb, path, &objects};
        git_odb_foreach(
            odb,
            [](const git_oid *id, void *payload) {
                auto *w = static_cast<Walk *>(payload);
                git_odb_object *object = nullptr;
                if (git_odb_read(&object, w->odb, id) == 0) {
                    w->objects->append({w->path, QByteArray(static_cast<const char *>(git_odb_object_data(object)),
                                                            qsizetype(git_odb_object_size(object)))});
                    git_odb_object_free(object);
                }
                return 0;
            },
            &walk);
        git_odb_free(odb);
    }
    return objects;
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
    FtpDesk desk(FtpTestServer::Kind::Pyftpdlib, FtpServerOptions(), true);
    QVERIFY(desk.startAndLogIn());
    Tfrm &frm = desk.frm;
    const QByteArray ftpPassword = desk.server.password().toUtf8();
    const QByteArray amiPassword(FakeAmiServer::kSecret);
    const QString templatePassword = QStringLiteral("Tpl-58-qz");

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
    dlg->setContexts({QStringLiteral("office")});
    dlg->FormShow();
    dlg->shtamp_btn->click();
    dlg->chk_s1->setChecked(true);
    dlg->lbe3->setText(templatePassword);
    const QString templateFile = m_dir->file(QStringLiteral("office.tpl"));
    FileDialog::setHandler([&](FileDialog::Kind, const QString &) { return templateFile; });
    dlg->save_shablon->click();
    QVERIFY(QFile::exists(templateFile));

    // A number changed: the history of the exchange gets a change.
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    PeersFixture::clickRow(frm.peersTab, 0);
    PeersFixture::pickContext(frm.peersTab, 1);
    QTest::mouseClick(frm.peersTab->Button1, Qt::LeftButton);

    const QList<QByteArray> passwords{ftpPassword, amiPassword, templatePassword.toUtf8()};
    for (const QByteArray &password : passwords) {
        QVERIFY(!desk.log().join(QLatin1Char('\n')).contains(QString::fromUtf8(password)));
        QVERIFY(!frm.amiTab->AMITerminal->toPlainText().contains(QString::fromUtf8(password)));
    }

    // The connection is lost: the working copies go to ftpsession; the user ends the program.
    frm.ftpfrm->session()->client()->closeSocket();
    QTRY_VERIFY_WITH_TIMEOUT(frm.frmErrorFTP->isVisible(), 5000);
    frm.frmErrorFTP->RadioButton1->setChecked(true);
    frm.frmErrorFTP->BitBtn1->click();
    QVERIFY(desk.ended);

    const QStringList folders{
        m_dir->path(),
        desk.server.home(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
    };
    QStringList seen;
    for (const auto &[path, bytes] : filesUnder(folders)) {
        seen.append(path);
        for (const QByteArray &password : passwords)
            QVERIFY2(!bytes.contains(password), qPrintable(path + QStringLiteral(" holds a password")));
    }
    // Nor is one in the history, in any object git keeps.
    const QList<QPair<QString, QByteArray>> objects = historyObjects();
    QVERIFY(std::any_of(objects.begin(), objects.end(), [](const auto &o) { return o.second.contains("[100]"); }));
    for (const auto &[repository, bytes] : objects) {
        for (const QByteArray &password : passwords)
            QVERIFY2(!bytes.contains(password), qPrintable(repository + QStringLiteral(" holds a password")));
    }
    // The search saw what the program wrote.
    for (const char *end : {"/Vestaro.conf", "/amiclient.conf", "/office.tpl", "/template.key", "/ftpsession/sip.conf",
                            "/backup/sip.conf"}) {
        const bool found
            = std::any_of(seen.begin(), seen.end(), [end](const QString &path) { return path.endsWith(QLatin1String(end)); });
        QVERIFY2(found, end);
    }
}

QTEST_MAIN(TestSecrets)
#include "tst_secrets.moc"
