/*
 * Drives the main window through whole sessions: each test writes a settings file and data files
 * into the working directory, builds a Tfrm, starts it with Fixture::start, then acts on widgets
 * found by object name. It checks widget state, the status panels, frm.state() and the message
 * boxes recorded in m_messages. m_messages keeps each box's kind and text, and answerNext presets
 * the reply to the next one. The settings file is both input and output: tests write it before
 * start and read it back after the config tab saves it.
 */
#include "app/gui/A11yIds.h"
#include "app/gui/ConfigTab.h"
#include "app/gui/StatusPanel.h"
#include "app/gui/SipDriverChoice.h"
#include "app/gui/Tfrm.h"
#include "app/gui/Widgets.h"
#include "dialplan/gui/DialplanTab.h"
#include "ftp/gui/Tftpfrm.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeersTab.h"
#include "support/MainWindowFixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

// m_messages and m_dir come from WindowTestCase; files are written by relative names, which
// backupCopiesAtEachLoad shows to lie in m_dir.
class TestMainWindow : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void startsOnInfoTabWithFirstNumberShown();
    void statusBarFollowsTheTab();
    void missingSettingsAndFiles();
    void emptyBaseKeepsAddButton();
    void ftpModeWithoutLoginOffersLogin();
    void closeAsksFirst();
    void statusPanelFollowsWidth();
    void statusPanelsShowTheirLongestTexts_data();
    void statusPanelsShowTheirLongestTexts();
    void longFileNameCutInTheMiddle();
    void screenReaderReadsStatusText();
    void backupCopiesAtEachLoad();
    void noBackupWhenOff();
    void fileErrorBoxesSayWhy();
    void ftpFileNamesEquallyWide();
    void settingsCheckHighlightsEmptyFields();
    void settingsSaveWritesSelectedMode();
    void programStateHoldsTheSettings();
    void sipDriverSwitch();
    void otherDriversFileSaidOnce_data();
    void otherDriversFileSaidOnce();
    void settingsFileWithByteOrderMark();
    void pictureButtonsHaveTooltips();
    void accessibleIdsOnRequest();

};

// With the standard directory the first of four numbers, 100, is selected at start, and its
// context office fills the label, the combo box and PeerText.
void TestMainWindow::startsOnInfoTabWithFirstNumberShown()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));

    QCOMPARE(frm.PGcontrol->currentIndex(), 0);
    QCOMPARE(m_messages->count(), 0);
    auto *lBox1 = frm.findChild<NumberListView *>(QStringLiteral("lBox1"));
    QVERIFY(lBox1);
    QCOMPARE(lBox1->count(), 4);
    QCOMPARE(lBox1->currentRow(), 0);
    QCOMPARE(lBox1->currentText(), QStringLiteral("100"));
    QCOMPARE(frm.findChild<QLabel *>(QStringLiteral("Label1"))->text(), QStringLiteral("Контекст: [office]"));
    QCOMPARE(frm.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->currentText(), QStringLiteral("office"));
    // PeerText holds the lines of the selected number's section, header first, without line ends.
    QCOMPARE(frm.state().PeerText, (QList<QByteArray>{"[100]", "secret=a", "context=office"}));

    // Each of these needs a loaded base; ToolButton4 is enabled but not yet pressed.
    for (const char *name : {"ToolButton2", "ToolButton3", "ToolButton4", "ToolButton6", "ToolButton7",
                             "ToolButton18", "ToolButton25"})
        QVERIFY2(frm.findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(!frm.findChild<QToolButton *>(QStringLiteral("ToolButton4"))->isChecked());
    QVERIFY(!frm.findChild<QPushButton *>(QStringLiteral("Button1"))->isEnabled());
    QVERIFY(frm.findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->isEnabled());
    QVERIFY(!frm.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->isEnabled());
    QVERIFY(frm.findChild<QToolButton *>(QStringLiteral("ToolButton10"))->isEnabled());
    // Local mode: the FTP log under the editor is hidden.
    QVERIFY(frm.peersTab->ftpLogPanel->isHidden());
    QVERIFY(frm.Btn_login->isHidden());

    // The three context drop-downs hold the dialplan's contexts.
    for (const char *name : {"ComboBox1", "context_box", "filterbox"})
        QCOMPARE(frm.findChild<QComboBox *>(QString::fromLatin1(name))->count(), 3);
    // filterbox lists all three contexts but has none chosen.
    QCOMPARE(frm.findChild<QComboBox *>(QStringLiteral("filterbox"))->currentIndex(), -1);
}

void TestMainWindow::statusBarFollowsTheTab()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // Collects panels 0 to 3 only.
    auto panels = [&frm] {
        QStringList texts;
        for (int i = 0; i < 4; ++i)
            texts << frm.statusText(i);
        return texts;
    };

    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    // The numbers tab fills panels 0 and 1 and leaves 2 and 3 empty; the contexts tab also sets
    // panel 3.
    QCOMPARE(panels(), (QStringList{QStringLiteral("Загружен файл : sip.conf"), QStringLiteral("Номеров в базе: 4"),
                                    QString(), QString()}));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    QCOMPARE(panels(), (QStringList{QStringLiteral("Загружен файл : extensions.conf"),
                                    QStringLiteral("Контекстов: 3"), QString(), QStringLiteral("Просмотр")}));
    // The config tab rewrites panel 0 only.
    frm.PGcontrol->setCurrentIndex(Tfrm::TabConfig);
    QCOMPARE(frm.statusText(0), QStringLiteral("Файл конфигурации загружен: Vestaro.conf"));
    QCOMPARE(frm.statusText(1), QStringLiteral("Контекстов: 3")); // left as it was
    // The AMI tab empties all four panels.
    frm.PGcontrol->setCurrentIndex(Tfrm::TabAmi);
    QCOMPARE(panels(), QStringList(4, QString()));

    // Clicking another number refreshes the status bar for the current tab.
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    // Row 2 is the third number; panel 1 still counts the whole base, 4.
    frm.findChild<NumberListView *>(QStringLiteral("lBox1"))->setCurrentRow(2);
    QCOMPARE(frm.statusText(1), QStringLiteral("Номеров в базе: 4"));
}

void TestMainWindow::missingSettingsAndFiles()
{
    // Nothing is written first, so neither the settings file nor the data files are found.
    Tfrm frm;
    QVERIFY(Fixture::start(frm));

    // Two boxes in order: information for the missing settings, then a warning for the data files.
    QCOMPARE(m_messages->count(), 2);
    QCOMPARE(m_messages->entries()[0].kind, MessageBox::Information);
    QCOMPARE(m_messages->entries()[0].text, QStringLiteral("Файл конфигурации небыл найден!"));
    QCOMPARE(m_messages->entries()[1].kind, MessageBox::Warning);
    QCOMPARE(m_messages->entries()[1].text,
             QStringLiteral("Внимание! Файлы базы номеров SIP и контекстов не были загружены!\n\r"
                            "Проверте конфигурацию программы и убедитесь в правельности имен файлов.\n\r"
                            "Проверте наличие файлов в указанных вами директориях."));

    for (const char *name : {"ToolButton2", "ToolButton3", "ToolButton10", "ToolButton23", "ToolButton28"})
        QVERIFY2(!frm.findChild<QToolButton *>(QString::fromLatin1(name))->isEnabled(), name);
    // Without settings the local-files choice RadioButton2 is taken, and the FTP fields
    // LabeledEdit3 and LabeledEdit7 are disabled.
    QVERIFY(frm.configTab->RadioButton2->isChecked());
    QVERIFY(!frm.configTab->LabeledEdit3->isEnabled());
    QVERIFY(!frm.configTab->LabeledEdit7->isEnabled());

    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    QCOMPARE(frm.statusText(0), QStringLiteral("Файл не загружен"));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabConfig);
    QCOMPARE(frm.statusText(0), QStringLiteral("Файл конфигурации не найден!"));
    // A missing settings file is not created at start.
    QVERIFY(!QFile::exists(QStringLiteral("Vestaro.conf")));
}

void TestMainWindow::emptyBaseKeepsAddButton()
{
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings());
    // [general] and [trunk] are the only sections and neither counts as a number, so the base is
    // empty.
    TestFiles::write(QStringLiteral("sip.conf"), "[general]\r\ncontext=default\r\n[trunk]\r\n");
    Tfrm frm;
    QVERIFY(Fixture::start(frm));

    QCOMPARE(m_messages->count(), 0);
    // Adding a number stays possible on an empty base; removing one and CheckBox1 do not.
    QVERIFY(frm.peersTab->ToolButton2->isEnabled());
    QVERIFY(!frm.peersTab->ToolButton3->isEnabled());
    QVERIFY(!frm.peersTab->CheckBox1->isEnabled());
    // With nothing selected the caption names no context.
    QCOMPARE(frm.peersTab->Label1->text(), QStringLiteral("Контекст"));
    QVERIFY(!frm.dialplanTab->ToolButton10->isEnabled()); // no dialplan file
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    // An empty base is shown as a word, not as 0.
    QCOMPARE(frm.statusText(1), QStringLiteral("Номеров в базе: Пусто"));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    QCOMPARE(frm.statusText(0), QStringLiteral("Файл не загружен"));
}

void TestMainWindow::ftpModeWithoutLoginOffersLogin()
{
    // client=on selects FTP mode, and there is no login yet.
    TestFiles::write(QStringLiteral("Vestaro.conf"),
                     "client=on\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\nftp=pbx\r\nport=21\r\n");
    // Same-named files in the working directory are not the FTP working copies.
    TestFiles::write(QStringLiteral("sip.conf"), Fixture::sipConf());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));

    // RadioButton1 is FTP mode, so the host field is on and the local path field LabeledEdit1 is
    // off.
    QVERIFY(frm.configTab->RadioButton1->isChecked());
    QCOMPARE(frm.configTab->LabeledEdit3->text(), QStringLiteral("pbx"));
    QVERIFY(frm.configTab->LabeledEdit3->isEnabled());
    QVERIFY(!frm.configTab->LabeledEdit1->isEnabled());
    // The settings name no backup key, yet CheckBox2, the backup choice, comes up checked.
    QVERIFY(frm.configTab->CheckBox2->isChecked());
    QVERIFY(!frm.Btn_login->isHidden());
    // Nothing is read before login: no numbers, and adding is disabled.
    QVERIFY(!frm.peersTab->ToolButton2->isEnabled());
    QCOMPARE(frm.peersTab->lBox1->count(), 0);
    QVERIFY(!frm.peersTab->ftpLogPanel->isHidden());
    QVERIFY(frm.ftpfrm->isVisible()); // the login dialog asks at once

    frm.close(); // answered Yes
    // Closing in FTP mode leaves the local same-named sip.conf in place.
    QVERIFY(QFile::exists(QStringLiteral("sip.conf")));
}

void TestMainWindow::closeAsksFirst()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    frm.peersTab->Memo1->setPlainText(QStringLiteral("kept"));
    // Panel 4 is set by hand to an FTP state, to see it survive the close.
    frm.setStatusText(4, QStringLiteral("FTP: Отключен"));

    // Queues the reply for the next box, the close question.
    m_messages->answerNext(MessageBox::No);
    // A No keeps the window open with the base still loaded.
    QVERIFY(!frm.close());
    QCOMPARE(m_messages->texts().last(),
             QStringLiteral("Для того чтобы выйти нажмите \"Да\". Чтобы продолжить работу в программе нажмите \"Нет\""));
    QCOMPARE(frm.peersTab->lBox1->count(), 4);
    QVERIFY(frm.isVisible());

    m_messages->answerNext(MessageBox::Yes);
    // After Yes the numbers, contexts and peer text are cleared and the buttons disabled, while
    // the memo text and panel 4 keep their values and panel 0 is emptied.
    QVERIFY(frm.close());
    QCOMPARE(frm.peersTab->lBox1->count(), 0);
    QCOMPARE(frm.peersTab->ComboBox1->count(), 0);
    QVERIFY(frm.state().ContextList.isEmpty());
    QVERIFY(frm.state().PeerText.isEmpty());
    QVERIFY(!frm.peersTab->ToolButton2->isEnabled());
    QVERIFY(!frm.dialplanTab->ToolButton10->isEnabled());
    QCOMPARE(frm.peersTab->Memo1->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(frm.statusText(0), QString());
    QCOMPARE(frm.statusText(4), QStringLiteral("FTP: Отключен"));
    // Local files are never removed at exit.
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), Fixture::sipConf());
}

void TestMainWindow::statusPanelFollowsWidth()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // Layout after a resize settles through the event loop, hence the retrying check.
    frm.resize(818, 682);
    QTRY_VERIFY(frm.StBarPanel[0]->width() > 200);
    const int narrow = frm.StBarPanel[0]->width();
    int others = 0;
    for (int i = 1; i < 5; ++i)
        others += frm.StBarPanel[size_t(i)]->width();
    // All five panels fit across the 818 pixels.
    QVERIFY(narrow + others <= 818);
    // At the narrowest the picture beside "Применить" stays clear of it.
    QVERIFY(!frm.peersTab->Image3->geometry().intersects(frm.peersTab->Button1->geometry()));
    // Shown, the picture stays within the rule that spans its box, never cut by the box's edge.
    auto *tab = frm.peersTab;
    const auto pictureFits = [tab] {
        return tab->Image3->isHidden() || tab->Image3->geometry().right() <= tab->Bevel1->geometry().right();
    };
    QVERIFY(pictureFits());
    frm.resize(1000, 700);
    // At 1000 wide Image3 is shown again.
    QTRY_VERIFY(!tab->Image3->isHidden());
    QVERIFY(pictureFits());
    // Widening by 182 pixels, 1000 - 818, goes entirely to panel 0.
    QTRY_COMPARE(frm.StBarPanel[0]->width(), narrow + 182);
    // The number panel is 284 wide, or as wide as its tool bar needs.
    QCOMPARE(frm.peersTab->MemPanel->width(), 1000 - 332 - (frm.peersTab->pnl1->width() - 284));
    QVERIFY(frm.peersTab->pnl1->width() >= frm.peersTab->TlBar->sizeHint().width());
    // The height follows the window the same way: 700 - 322 = 378.
    QCOMPARE(frm.peersTab->MemPanel->height(), 700 - 322);
}

void TestMainWindow::statusPanelsShowTheirLongestTexts_data()
{
    // Each row gives a panel and the longest text it is expected to show.
    QTest::addColumn<int>("panel");
    QTest::addColumn<QString>("text");
    // A seven-digit count is the widest count text panel 1 must hold.
    QTest::newRow("count of 7 digits") << 1 << QStringLiteral("Номеров в базе: 1000000");
    QTest::newRow("contexts") << 1 << QStringLiteral("Контекстов: 1000000");
    QTest::newRow("AMI login") << 1 << QStringLiteral("Вход не выполнен");
    QTest::newRow("saved") << 2 << QStringLiteral("Сохранен");
    QTest::newRow("edit mode") << 3 << QStringLiteral("Редактирование");
    QTest::newRow("FTP state") << 4 << QStringLiteral("FTP: Подключен");
}

void TestMainWindow::statusPanelsShowTheirLongestTexts()
{
    QFETCH(int, panel);
    QFETCH(QString, text);
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    frm.setStatusText(panel, text);
    // A label shows its text whole when it is at least as wide as it asks to be.
    QLabel *label = frm.StBarPanel[size_t(panel)];
    // On failure the message prints width against hint.
    QVERIFY2(label->width() >= label->sizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(label->width()).arg(label->sizeHint().width())));
}

void TestMainWindow::longFileNameCutInTheMiddle()
{
    // A long absolute path, so the status text cannot fit at 818 pixels wide.
    const QByteArray deep = "/srv/asterisk/configuration/of/a/rather/deep/managed/tree/with/long/names/sip.conf";
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings(deep));
    TestFiles::write(QStringLiteral("extensions.conf"), Fixture::extensionsConf());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    frm.resize(818, 682);
    const QString full = QStringLiteral("Загружен файл : ") + QString::fromLatin1(deep);
    frm.setStatusText(0, full);
    StatusPanel *panel = frm.StBarPanel[0];
    // text() and the tooltip keep the whole string; only shownText(), the drawn text, is
    // shortened.
    QCOMPARE(panel->text(), full);
    QCOMPARE(panel->toolTip(), full);
    // Drawn cut in the middle: both ends of the name stay visible.
    QTRY_VERIFY(panel->shownText() != full);
    QVERIFY2(panel->shownText().startsWith(QStringLiteral("Загружен файл : /")), qPrintable(panel->shownText()));
    QVERIFY(panel->shownText().endsWith(QStringLiteral("/sip.conf")));
    // U+2026 is the horizontal ellipsis that marks where the middle was cut.
    QVERIFY(panel->shownText().contains(QChar(0x2026)));
}

void TestMainWindow::screenReaderReadsStatusText()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(frm.StBarPanel[0]);
    QVERIFY(panel);
    // A screen reader gets the panel's text as its name and a description ending with the panel's
    // index, 0 here.
    QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Загружен файл : sip.conf"));
    QCOMPARE(panel->text(QAccessible::Description), QStringLiteral("Строка состояния 0"));
    QCOMPARE(QAccessible::queryAccessibleInterface(frm.StBarPanel[1])->text(QAccessible::Name),
             QStringLiteral("Номеров в базе: 4"));
}

void TestMainWindow::backupCopiesAtEachLoad()
{
    // Configured as a full path: the copy takes the path's last component.
    QDir().mkdir(QStringLiteral("etc"));
    // m_dir->file gives the absolute path of the same etc/sip.conf written below by a relative
    // name.
    const QByteArray sipPath = QFile::encodeName(m_dir->file(QStringLiteral("etc/sip.conf")));
    TestFiles::write(QStringLiteral("Vestaro.conf"), "client=off\r\nsip_base=" + sipPath
                                                         + "\r\nextensions=extensions.conf\r\nbackup=on\r\n");
    TestFiles::write(QStringLiteral("etc/sip.conf"), Fixture::sipConf());
    TestFiles::write(QStringLiteral("extensions.conf"), Fixture::extensionsConf());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    QCOMPARE(m_messages->count(), 0);
    // The copies go to a backup folder in the working directory, each named by its path's last
    // component.
    QCOMPARE(TestFiles::read(QStringLiteral("backup/sip.conf")), Fixture::sipConf());
    QCOMPARE(TestFiles::read(QStringLiteral("backup/extensions.conf")), Fixture::extensionsConf());

    // Each load replaces the copies with the state just loaded.
    TestFiles::write(QStringLiteral("etc/sip.conf"), "[200]\r\ncontext=office\r\n");
    // LoadDataFiles reloads in the same window and rewrites the copies.
    frm.LoadDataFiles();
    QCOMPARE(TestFiles::read(QStringLiteral("backup/sip.conf")), QByteArray("[200]\r\ncontext=office\r\n"));

    // A folder that cannot be made is reported; the load itself goes on.
    QVERIFY(QDir(QStringLiteral("backup")).removeRecursively());
    // A plain file named backup keeps the folder from being made.
    TestFiles::write(QStringLiteral("backup"), "in the way");
    frm.LoadDataFiles();
    // Exactly one box, the folder error; the load adds no other.
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Ошибка создания каталога \"backup\"")});
    // The load still reads etc/sip.conf, whose one section [200] gives a count of 1.
    QCOMPARE(frm.peersTab->lBox1->count(), 1);
}

void TestMainWindow::noBackupWhenOff()
{
    Fixture::writeStandardDir(); // backup=off
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // With backup off no folder is made at all.
    QVERIFY(!QFileInfo::exists(QStringLiteral("backup")));
}

void TestMainWindow::fileErrorBoxesSayWhy()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // A folder where the settings file should go.
    QVERIFY(QFile::remove(QStringLiteral("Vestaro.conf")));
    // A folder in place of the settings file makes the save fail; the box gives the name and the
    // reason.
    QVERIFY(QDir().mkdir(QStringLiteral("Vestaro.conf")));
    // Button2 is the config tab's save button.
    frm.configTab->Button2->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Не удается записать файл Vestaro.conf: это папка")});
}

void TestMainWindow::ftpFileNamesEquallyWide()
{
    Tfrm frm;
    // Started with no files, so in local mode; the retrying check waits until the config tab shows
    // its fields.
    QVERIFY(Fixture::start(frm));
    frm.PGcontrol->setCurrentIndex(Tfrm::TabConfig);
    QTRY_VERIFY(frm.configTab->LabeledEdit7->isVisible());
    // Both FTP file-name fields share one width, wider than the port field LabeledEdit4.
    QCOMPARE(frm.configTab->LabeledEdit7->width(), frm.configTab->LabeledEdit8->width());
    QVERIFY(frm.configTab->LabeledEdit7->width() > frm.configTab->LabeledEdit4->width());
}

static void selectFtpMode(ConfigTab *tab, const QString &port)
{
    // Fills every FTP field with fixed values but the port, which the caller gives so one test can
    // leave it empty.
    tab->RadioButton1->setChecked(true);
    tab->LabeledEdit3->setText(QStringLiteral("pbx"));
    tab->LabeledEdit4->setText(port);
    tab->LabeledEdit7->setText(QStringLiteral("sip.conf"));
    tab->LabeledEdit8->setText(QStringLiteral("extensions.conf"));
}

void TestMainWindow::settingsCheckHighlightsEmptyFields()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    ConfigTab *tab = frm.configTab;
    selectFtpMode(tab, QString());

    // An empty port fails the check: an error box, and the port field alone marked.
    tab->Button2->click();
    QCOMPARE(m_messages->texts().last(), QStringLiteral("Введите необходимые параметры программы!"));
    QCOMPARE(m_messages->entries().last().kind, MessageBox::Error);
    QCOMPARE(Widgets::fieldColor(tab->LabeledEdit4), Widgets::kMissingFieldColor);
    for (QLineEdit *filled : {tab->LabeledEdit3, tab->LabeledEdit7, tab->LabeledEdit8})
        QCOMPARE(Widgets::fieldColor(filled), QColor(Qt::white));
    // The settings file still holds what writeStandardDir wrote: nothing is saved after a failed
    // check.
    QCOMPARE(TestFiles::read(QStringLiteral("Vestaro.conf")), Fixture::localSettings());

    // Typing into the marked field clears the mark at once.
    QTest::keyClick(tab->LabeledEdit4, Qt::Key_2);
    QCOMPARE(Widgets::fieldColor(tab->LabeledEdit4), QColor(Qt::white));

    // Switching the mode clears the highlight as well.
    tab->LabeledEdit4->clear();
    tab->Button2->click();
    QCOMPARE(Widgets::fieldColor(tab->LabeledEdit4), Widgets::kMissingFieldColor);
    // Switching to local mode, where the port is not needed, clears the mark too.
    tab->RadioButton2->setChecked(true);
    QCOMPARE(Widgets::fieldColor(tab->LabeledEdit4), QColor(Qt::white));
}

void TestMainWindow::settingsSaveWritesSelectedMode()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    ConfigTab *tab = frm.configTab;
    selectFtpMode(tab, QStringLiteral("21"));
    tab->Button2->click();
    // Keys come in a fixed order; FTP mode adds ftp, port and protocol=ftp, and sip_driver follows
    // backup.
    QCOMPARE(TestFiles::read(QStringLiteral("Vestaro.conf")),
             QByteArray("client=on\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\nftp=pbx\r\nport=21\r\nprotocol=ftp\r\n"
                        "backup=off\r\nsip_driver=chan_sip\r\n"));

    tab->RadioButton2->setChecked(true);
    tab->CheckBox2->setChecked(true);
    tab->Button2->click();
    // Back in local mode the FTP keys are left out and backup=on follows CheckBox2.
    QCOMPARE(TestFiles::read(QStringLiteral("Vestaro.conf")),
             QByteArray("client=off\r\nsip_base=sip.conf\r\nextensions=extensions.conf\r\nbackup=on\r\n"
                        "sip_driver=chan_sip\r\n"));
    // Saving changes nothing of the running session.
    QCOMPARE(frm.state().SipFileName, QStringLiteral("sip.conf"));
    QCOMPARE(m_messages->count(), 0);
}

// The windows read the settings from the program's state: loaded, switched
// and saved settings reach it, typing alone does not.
void TestMainWindow::programStateHoldsTheSettings()
{
    TestFiles::write(QStringLiteral("Vestaro.conf"), "client=on\r\nsip_base=s.conf\r\nextensions=e.conf\r\n"
                                                     "ftp=pbx\r\nport=2121\r\nbackup=off\r\n");
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // A reference into the live state, so each later check sees its current values.
    const ProgramSettings &settings = frm.state().Settings;
    // client=on reads as FTP, and the FTP file names come from sip_base and extensions.
    QVERIFY(settings.mode == SourceMode::Ftp);
    QCOMPARE(settings.ftpHost, QStringLiteral("pbx"));
    QCOMPARE(settings.ftpPort, QStringLiteral("2121"));
    QCOMPARE(settings.ftpSipName, QStringLiteral("s.conf"));
    QCOMPARE(settings.ftpDialplanName, QStringLiteral("e.conf"));
    QVERIFY(!settings.backup);

    ConfigTab *tab = frm.configTab;
    tab->RadioButton2->setChecked(true);
    // The mode reaches the state as soon as the radio button changes.
    QVERIFY(settings.mode == SourceMode::Local);
    tab->LabeledEdit1->setText(QStringLiteral("/etc/asterisk/sip.conf"));
    tab->LabeledEdit2->setText(QStringLiteral("/etc/asterisk/extensions.conf"));
    tab->CheckBox2->setChecked(true);
    // Typed paths stay out of the state until the save.
    QCOMPARE(settings.localSipPath, QString());
    // The save copies the paths and the backup choice into the state.
    tab->Button2->click();
    QCOMPARE(settings.localSipPath, QStringLiteral("/etc/asterisk/sip.conf"));
    QCOMPARE(settings.localDialplanPath, QStringLiteral("/etc/asterisk/extensions.conf"));
    QVERIFY(settings.backup);
}

// The driver is saved after "backup", names its file in the path's caption,
// and takes effect at "Применить" with the path: the base is read again.
void TestMainWindow::sipDriverSwitch()
{
    Fixture::writeStandardDir();
    TestFiles::write(QStringLiteral("pjsip.conf"), "[300]\r\ntype=endpoint\r\ncontext=office\r\n");
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    ConfigTab *tab = frm.configTab;
    // The caption is a separate QLabel named after its field.
    auto *caption = tab->findChild<QLabel *>(QStringLiteral("LabeledEdit1Label"));
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("Путь к базе номеров SIP  (sip.conf)"));
    QVERIFY(tab->Driver->RadioSipDriverChanSip->isChecked());

    // Choosing the other driver rewrites both the caption and the field's accessible name.
    tab->Driver->RadioSipDriverPjsip->click();
    QCOMPARE(caption->text(), QStringLiteral("Путь к базе номеров SIP  (pjsip.conf)"));
    QCOMPARE(tab->LabeledEdit1->accessibleName(), QStringLiteral("Путь к базе номеров SIP  (pjsip.conf)"));
    // Picking alone changes nothing of the running session.
    QVERIFY(frm.state().Settings.sipDriver == SipDriver::ChanSip);

    tab->LabeledEdit1->setText(QStringLiteral("pjsip.conf"));
    // Saving with the new path switches the driver in the state and reads the base again.
    tab->Button2->click();
    QCOMPARE(TestFiles::read(QStringLiteral("Vestaro.conf")),
             QByteArray("client=off\r\nsip_base=pjsip.conf\r\nextensions=extensions.conf\r\nbackup=off\r\n"
                        "sip_driver=pjsip\r\n"));
    QVERIFY(frm.state().Settings.sipDriver == SipDriver::Pjsip);
    QCOMPARE(frm.state().SipFileName, QStringLiteral("pjsip.conf"));
    QVERIFY(!frm.state().SipLooksLike);
    QCOMPARE(m_messages->count(), 0);

    // Read back at the next start.
    Tfrm again;
    QVERIFY(Fixture::start(again));
    QVERIFY(again.configTab->Driver->RadioSipDriverPjsip->isChecked());
    QVERIFY(again.state().Settings.sipDriver == SipDriver::Pjsip);
    QCOMPARE(again.configTab->findChild<QLabel *>(QStringLiteral("LabeledEdit1Label"))->text(),
             QStringLiteral("Путь к базе номеров SIP  (pjsip.conf)"));
}

void TestMainWindow::otherDriversFileSaidOnce_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("box");

    // An endpoint section read under one driver's setting; the next row reads the standard base
    // under the other.
    QTest::newRow("pjsip.conf read as chan_sip")
        << QByteArray("chan_sip") << QByteArray("[300]\r\ntype=endpoint\r\n")
        << QStringLiteral("похож на базу PJSIP") << QStringLiteral("похож на базу номеров PJSIP (pjsip.conf)");
    QTest::newRow("sip.conf read as PJSIP")
        << QByteArray("pjsip") << Fixture::sipConf() << QStringLiteral("похож на базу chan_sip")
        << QStringLiteral("похож на базу номеров chan_sip (sip.conf)");
}

// A base that plainly is the other driver's is still read; the status bar
// and one box (not one at every later reading) say so and where to switch.
void TestMainWindow::otherDriversFileSaidOnce()
{
    QFETCH(QByteArray, driver);
    QFETCH(QByteArray, file);
    QFETCH(QString, status);
    QFETCH(QString, box);
    // Appends the sip_driver line to the local settings.
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings() + "sip_driver=" + driver + "\r\n");
    TestFiles::write(QStringLiteral("sip.conf"), file);
    TestFiles::write(QStringLiteral("extensions.conf"), Fixture::extensionsConf());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // One box at start, naming the other driver and where to switch it.
    QCOMPARE(m_messages->count(), 1);
    QVERIFY2(m_messages->texts().constFirst().contains(box), qPrintable(m_messages->texts().constFirst()));
    QVERIFY(m_messages->texts().constFirst().contains(QStringLiteral("«Драйвер SIP» на вкладке «Конфигурация»")));
    // The base is loaded anyway.
    QVERIFY(frm.state().SipFileLoaded);
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    // The status text gives the file name, then a dash and the note.
    QVERIFY(frm.statusText(0).startsWith(QStringLiteral("Загружен файл : sip.conf — ")));
    QVERIFY(frm.statusText(0).contains(status));

    // A second load keeps the note in the status bar but shows no further box, so the count stays
    // 1.
    frm.LoadDataFiles();
    QCOMPARE(m_messages->count(), 1);
    QVERIFY(frm.statusText(0).contains(status));
}

// Saved by a Windows editor: the first key is still read (a lost "client"
// key would mean FTP mode).
void TestMainWindow::settingsFileWithByteOrderMark()
{
    Fixture::writeStandardDir();
    // The three bytes are the UTF-8 byte order mark, placed before the first key.
    TestFiles::write(QStringLiteral("Vestaro.conf"), "\xef\xbb\xbf" + Fixture::localSettings());
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // Local mode shows the client key was read despite the mark.
    QVERIFY(frm.state().Settings.mode == SourceMode::Local);
    QCOMPARE(frm.peersTab->lBox1->count(), 4);
    QCOMPARE(m_messages->count(), 0);
}

// Buttons that show only a picture say what they do when the mouse rests on them.
void TestMainWindow::pictureButtonsHaveTooltips()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // Five buttons with exact tips; the loop after checks that every ToolButton named by digits
    // alone has some tip.
    const QList<QPair<const char *, QString>> expected = {
        {"ToolButton18", QStringLiteral("Фильтр номеров по контексту")},
        {"ToolButton25", QStringLiteral("Экспорт списка номеров")},
        {"ToolButton23", QStringLiteral("Панель перехода к контексту")},
        {"ToolButton28", QStringLiteral("Подсветка синтаксиса")},
        {"ToolButton1", QStringLiteral("Подключиться к AMI")},
    };
    for (const auto &[name, tip] : expected)
        QCOMPARE(frm.findChild<QToolButton *>(QString::fromLatin1(name))->toolTip(), tip);
    for (QToolButton *button : frm.findChildren<QToolButton *>(QRegularExpression(QStringLiteral("^ToolButton\\d+$"))))
        QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
}

void TestMainWindow::accessibleIdsOnRequest()
{
    Fixture::writeStandardDir();
    {
        // Without the variable, installIfRequested installs nothing and widgets get no
        // description.
        qunsetenv("VESTARO_A11Y_IDS");
        QVERIFY(!A11yIds::installIfRequested(qApp));
        Tfrm frm;
        QVERIFY(Fixture::start(frm));
        QCOMPARE(frm.peersTab->lBox1->accessibleDescription(), QString());
    }

    qputenv("VESTARO_A11Y_IDS", "1");
    QVERIFY(A11yIds::installIfRequested(qApp));
    // The variable is cleared right after installing, so what follows depends on the install call,
    // not on the environment.
    qunsetenv("VESTARO_A11Y_IDS");
    Tfrm frm;
    QVERIFY(Fixture::start(frm));

    // Searches all child widgets for one whose accessible description equals the id; nullptr if
    // none.
    auto findByDescription = [&frm](const QString &id) -> QWidget * {
        const auto widgets = frm.findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            if (w->accessibleDescription() == id)
                return w;
        }
        return nullptr;
    };
    // Each id is the widget's object name, placed in its accessible description.
    QWidget *remove = findByDescription(QStringLiteral("ToolButton3"));
    QVERIFY(remove);
    QCOMPARE(remove, frm.peersTab->ToolButton3);
    QCOMPARE(remove->accessibleName(), QStringLiteral("Удалить существующий номер из базы"));
    QCOMPARE(findByDescription(QStringLiteral("lBox1")), frm.peersTab->lBox1);
    QCOMPARE(findByDescription(QStringLiteral("StBarPanel0")), frm.StBarPanel[0]);
    QCOMPARE(findByDescription(QStringLiteral("LabeledEdit1")), frm.configTab->LabeledEdit1);

    // Windows made later get their ids too.
    QDialog later(&frm);
    later.setObjectName(QStringLiteral("laterDialog"));
    // A dialog made after the window; the retrying check allows for its id to be set after it is
    // shown.
    later.show();
    QTRY_COMPARE(later.accessibleDescription(), QStringLiteral("laterDialog"));
    later.close();
    // Every icon-only tool button can be named by a screen reader.
    const auto buttons = frm.findChildren<QToolButton *>();
    for (QToolButton *b : buttons) {
        // Only named buttons whose name starts with ToolButton are checked.
        if (!b->objectName().isEmpty() && b->objectName().startsWith(QLatin1String("ToolButton")))
            QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
    }
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
