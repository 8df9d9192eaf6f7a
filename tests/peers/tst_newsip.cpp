/*
 * Drives the dialog that adds a SIP peer on a main window started from the test fixture. It fills
 * the fields, clicks, and checks the bytes of sip.conf, the messages shown and the fields painted
 * as missing. It also covers the template panel: widening, saving and loading the template file,
 * and the password kept under the key at keyPath. Tests share m_messages, m_dir and the FileDialog
 * handler that answerFileDialog installs. cleanup clears the handler and init deletes the key
 * file; initTestCase turns on QStandardPaths test mode first, so the key path lies in a test
 * folder.
 */
#include "PeersFixture.h"

#include "app/gui/Widgets.h"
#include "peers/PeerEdits.h"
#include "peers/TemplateSecret.h"
#include "peers/gui/Tfrm_newsip.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

using namespace PeersFixture;

namespace {
// The section the dialog appends for number 200 with the fields of fill().
QByteArray section200(const QByteArray &context = "sales")
{
    // Each line ends in CR LF and the section ends with an empty line. With fill(), context index
    // 1 comes out as "sales".
    return "[200]\r\ntype = friend\r\nhost = dynamic\r\nnat = yes\r\ncontext = " + context
        + "\r\ncanreinvite = no\r\nusername = u200\r\nsecret = pw\r\ndisallow = all\r\nallow = g729\r\n\r\n";
}

// Fills every field the tests check: number, user name, password, context (item 1), codec, host
// and CheckBox2, which yields "nat = yes" in section200.
void fill(Tfrm_newsip *dlg, const QString &number)
{
    dlg->lbe1->setText(number);
    dlg->lbe2->setText(QStringLiteral("u200"));
    dlg->lbe3->setText(QStringLiteral("pw"));
    dlg->Cbox->setCurrentIndex(1);
    dlg->cbox1->setEditText(QStringLiteral("g729"));
    dlg->lbe4->setText(QStringLiteral("dynamic"));
    dlg->CheckBox2->setChecked(true);
}

bool isPainted(QWidget *field)
{
    // A field counts as painted only while its color equals the missing-field color exactly.
    return Widgets::fieldColor(field) == Widgets::kMissingFieldColor;
}
} // namespace

class TestNewSip : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void createThroughTheDialog();
    void checks_data();
    void checks();
    void typedTextInTheFileEncoding();
    void templateMode();
    void templateSaveAndLoad();
    void templatePassword();
    void templateFaults();

private:
    Tfrm_newsip *openDialog(Tfrm &frm);
    void answerFileDialog(const QString &path);
    QString keyPath() const { return TemplateSecret::defaultKeyPath(); }
};

void TestNewSip::initTestCase()
{
    // The template key goes to a test folder, never to the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestNewSip::init()
{
    WindowTestCase::init();
    QFile::remove(keyPath());
}

void TestNewSip::cleanup()
{
    FileDialog::setHandler({});
    WindowTestCase::cleanup();
}

Tfrm_newsip *TestNewSip::openDialog(Tfrm &frm)
{
    // The dialog belongs to the main window and is reused, so state left by an earlier step stays
    // on it unless FormShow resets it.
    Tfrm_newsip *dlg = frm.frm_newsip;
    // As the add button does: the items of the number tab's context list.
    QStringList items;
    for (int i = 0; i < frm.peersTab->ComboBox1->count(); ++i)
        items.append(frm.peersTab->ComboBox1->itemText(i));
    dlg->setContexts(items);
    dlg->FormShow();
    return dlg;
}

void TestNewSip::answerFileDialog(const QString &path)
{
    FileDialog::setHandler([path](FileDialog::Kind, const QString &) { return path; });
}

void TestNewSip::createThroughTheDialog()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    PeersTab *tab = frm.peersTab;
    bool filled = false;
    // Clicking ToolButton2 opens the dialog modally and blocks, so this zero-delay timer runs
    // inside that modal loop. It fills the dialog and presses OK there; filled proves that it
    // found the dialog.
    QTimer::singleShot(0, &frm, [&] {
        auto *dlg = qobject_cast<Tfrm_newsip *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        QCOMPARE(dlg->width(), Tfrm_newsip::kNarrowWidth);
        QCOMPARE(dlg->Cbox->count(), 3);
        fill(dlg, QStringLiteral("200"));
        filled = true;
        QTest::mouseClick(dlg->btn1, Qt::LeftButton);
    });
    QTest::mouseClick(tab->ToolButton2, Qt::LeftButton);
    QVERIFY(filled);
    QVERIFY(!frm.frm_newsip->isVisible());
    QCOMPARE(m_messages->count(), 0);
    // The whole file is rewritten with CR LF ends and the new section is appended at its end.
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), crlfEverywhere(Fixture::sipConf()) + section200());
    // The list gains the new number as its fifth entry and selects it, and the label shows its
    // context.
    QCOMPARE(tab->lBox1->count(), 5);
    QCOMPARE(tab->lBox1->currentRow(), 4);
    QCOMPARE(tab->lBox1->currentText(), QStringLiteral("200"));
    QCOMPARE(tab->Label1->text(), QStringLiteral("Контекст: [sales]"));
}

void TestNewSip::checks_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("emptied"); // object names of fields left empty
    QTest::addColumn<QStringList>("messages");

    // 102 exists in the base but is hidden by the filter set below; the duplicate message is still
    // expected, and expected twice.
    const QString duplicate = PeerBase::newPeerProblemText(PeerBase::NewPeerProblem::Duplicate, QStringLiteral("102"));
    QTest::newRow("duplicate present twice") << QStringLiteral("102") << QStringList{}
                                             << QStringList{duplicate, duplicate};
    QTest::newRow("duplicate and an empty field")
        << QStringLiteral("102") << QStringList{QStringLiteral("lbe4")}
        << QStringList{duplicate, duplicate, PeerBase::newPeerProblemText(PeerBase::NewPeerProblem::EmptyField, {})};
    QTest::newRow("user name and codec empty")
        << QStringLiteral("200") << QStringList{QStringLiteral("lbe2"), QStringLiteral("cbox1")}
        << QStringList{PeerBase::newPeerProblemText(PeerBase::NewPeerProblem::EmptyField, {})};
    QTest::newRow("not an integer") << QStringLiteral("20a") << QStringList{}
                                    << QStringList{PeerBase::newPeerProblemText(PeerBase::NewPeerProblem::BadNumber, {})};
    // "0102" is not taken as 102, so the peer is created and no message appears.
    QTest::newRow("leading zero is another number") << QStringLiteral("0102") << QStringList{} << QStringList{};
}

void TestNewSip::checks()
{
    QFETCH(QString, number);
    QFETCH(QStringList, emptied);
    QFETCH(QStringList, messages);

    Fixture::writeStandardDir();
    const QByteArray base = Fixture::sipConf() + "\r\n[102]\r\nsecret=z\r\n";
    TestFiles::write(QStringLiteral("sip.conf"), base);
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    // A filter that shows only the first number: the check still sees them all.
    frm.peersTab->showNumbers({frm.peersTab->listedNumbers().first()});

    Tfrm_newsip *dlg = openDialog(frm);
    fill(dlg, number);
    for (const QString &name : emptied) {
        if (auto *edit = dlg->findChild<QLineEdit *>(name))
            edit->clear();
        else
            dlg->findChild<QComboBox *>(name)->setEditText(QString());
    }
    dlg->btn1Click();
    QCOMPARE(m_messages->texts(), messages);

    const bool created = messages.isEmpty();
    // The file stays byte for byte as written exactly when some message was shown.
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")) == base, !created);
    for (QWidget *field : std::initializer_list<QWidget *>{dlg->lbe1, dlg->lbe2, dlg->lbe3, dlg->lbe4, dlg->Cbox,
                                                          dlg->cbox1}) {
        // Only the emptied fields are painted, plus the number field when the sole message is the
        // bad-number one.
        const bool painted = emptied.contains(field->objectName())
            || (field == dlg->lbe1 && messages == QStringList{PeerBase::newPeerProblemText(PeerBase::NewPeerProblem::BadNumber, {})});
        QCOMPARE(isPainted(field), painted);
    }
    // A painted field turns white at its next change.
    if (!emptied.isEmpty()) {
        dlg->lbe2->setText(QStringLiteral("x"));
        dlg->cbox1->setEditText(QStringLiteral("x"));
        dlg->lbe4->setText(QStringLiteral("x"));
        QVERIFY(!isPainted(dlg->lbe2) && !isPainted(dlg->cbox1) && !isPainted(dlg->lbe4));
    }
}

void TestNewSip::typedTextInTheFileEncoding()
{
    Fixture::writeStandardDir();
    // The base holds Windows-1251 bytes, and so does the dialplan's context "ночь".
    TestFiles::write(QStringLiteral("extensions.conf"), "[office]\r\n[\xed\xee\xf7\xfc]\r\n");
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    Tfrm_newsip *dlg = openDialog(frm);
    // The context list shows the dialplan's Windows-1251 section name decoded.
    QCOMPARE(dlg->Cbox->itemText(1), QStringLiteral("ночь"));

    fill(dlg, QStringLiteral("200"));
    dlg->lbe4->setText(QStringLiteral("узел 中"));
    dlg->btn1Click();
    // "中" has no byte in the file's encoding, so one message names that character and sip.conf is
    // left as it was.
    QCOMPARE(m_messages->count(), 1);
    QVERIFY2(m_messages->texts().first().startsWith(QStringLiteral("Символ «中»")),
             qPrintable(m_messages->texts().first()));
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), Fixture::sipConf());

    dlg->lbe2->setText(QStringLiteral("Иван"));
    dlg->lbe4->setText(QStringLiteral("dynamic"));
    dlg->btn1Click();
    // The Cyrillic user name and context are written as Windows-1251 bytes, not UTF-8.
    QByteArray expected = section200("\xed\xee\xf7\xfc");
    expected.replace("username = u200", "username = \xc8\xe2\xe0\xed");
    QCOMPARE(TestFiles::read(QStringLiteral("sip.conf")), crlfEverywhere(Fixture::sipConf()) + expected);

    // The number field copies itself into the user name when asked to.
    dlg->chk_s2->setChecked(true);
    dlg->lbe1->setText(QStringLiteral("300"));
    QCOMPARE(dlg->lbe2->text(), QStringLiteral("300"));
}

void TestNewSip::templateMode()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    Tfrm_newsip *dlg = openDialog(frm);
    QCOMPARE(dlg->width(), Tfrm_newsip::kNarrowWidth);
    // The template group sits beyond the narrow width, so it is hidden until template mode widens
    // the dialog.
    QVERIFY(dlg->gb_shablon->x() >= Tfrm_newsip::kNarrowWidth);
    dlg->shtamp_btn->click();
    QVERIFY(dlg->templateMode());
    QCOMPARE(dlg->width(), dlg->wideWidth());
    QVERIFY(dlg->wideWidth() >= Tfrm_newsip::kWideWidth);
    QVERIFY(dlg->gb_shablon->geometry().right() < dlg->wideWidth());
    for (QCheckBox *check : {dlg->chk_s1, dlg->chk_s2, dlg->chk_s3, dlg->chk_s4, dlg->chk_s5})
        QVERIFY(check->width() >= check->sizeHint().width()); // captions not cut
    // Saving stays disabled until at least one of these ticks is set, going by chk_s4 here.
    QVERIFY(!dlg->save_shablon->isEnabled());
    dlg->chk_s4->setChecked(true);
    QVERIFY(dlg->save_shablon->isEnabled());
    dlg->chk_s4->setChecked(false);
    QVERIFY(!dlg->save_shablon->isEnabled());
    dlg->shtamp_btn->click();
    QCOMPARE(dlg->width(), Tfrm_newsip::kNarrowWidth);
}

void TestNewSip::templateSaveAndLoad()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    Tfrm_newsip *dlg = openDialog(frm);
    dlg->shtamp_btn->click();
    dlg->chk_s3->setChecked(true);
    dlg->Cbox->setCurrentIndex(1);
    dlg->lbe3->setText(QStringLiteral("unused"));
    const QString path = m_dir->file(QStringLiteral("ctx.txt"));
    answerFileDialog(path);
    dlg->save_shablon->click();
    // The saved file has seven CR LF lines. Only the ticked context line carries a value, "sales",
    // and the password typed while its tick was off is not written.
    QCOMPARE(TestFiles::read(path), QByteArray("\r\nsales\r\n\r\n\r\nno\r\nno\r\nno\r\n"));
    QCOMPARE(m_messages->count(), 0);

    // Loading ticks what the file uses and never unticks a switch.
    dlg->close_shablon->click();
    dlg->chk_s4->setChecked(true);
    dlg->CheckBox2->setChecked(true);
    dlg->lbe1->setText(QStringLiteral("300"));
    dlg->lbe4->setText(QStringLiteral("old"));
    dlg->insert_shablon->click();
    // Loading ticks chk_s3 from the file and keeps chk_s4, which the user ticked.
    QVERIFY(dlg->chk_s3->isChecked() && dlg->chk_s4->isChecked());
    QVERIFY(!dlg->chk_s1->isChecked() && !dlg->chk_s2->isChecked() && !dlg->chk_s5->isChecked());
    QCOMPARE(dlg->Cbox->currentText(), QStringLiteral("sales"));
    QCOMPARE(dlg->lbe3->text(), QString());
    QCOMPARE(dlg->cbox1->currentText(), QString());
    QCOMPARE(dlg->lbe4->text(), QString());
    QCOMPARE(dlg->lbe2->text(), QStringLiteral("300"));
    // The fields the file leaves empty are cleared, while the user name keeps "300".
    QVERIFY(dlg->CheckBox2->isChecked()); // nat "no" leaves the box as it was

    // Each opening in template mode starts from the template.
    dlg->FormShow();
    QCOMPARE(dlg->lbe1->text(), QString());
    QCOMPARE(dlg->Cbox->currentText(), QStringLiteral("sales"));
    QVERIFY(dlg->CheckBox2->isChecked());
    // Closed: the fields open empty, the yes/no boxes as they were.
    dlg->close_shablon->click();
    dlg->CheckBox1->setChecked(true);
    dlg->FormShow();
    // With the panel closed, FormShow leaves no context chosen and the text fields empty, but
    // keeps both yes/no boxes.
    QCOMPARE(dlg->Cbox->currentIndex(), -1);
    QVERIFY(dlg->lbe3->text().isEmpty() && dlg->cbox1->currentText().isEmpty() && dlg->lbe4->text().isEmpty());
    QVERIFY(dlg->CheckBox1->isChecked() && dlg->CheckBox2->isChecked());
    QCOMPARE(m_messages->count(), 0);
}

void TestNewSip::templatePassword()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    Tfrm_newsip *dlg = openDialog(frm);
    dlg->shtamp_btn->click();
    dlg->chk_s1->setChecked(true);
    const QString path = m_dir->file(QStringLiteral("pw.txt"));
    answerFileDialog(path);

    // An empty password asks first; No saves nothing.
    m_messages->answerNext(MessageBox::No);
    dlg->save_shablon->click();
    QCOMPARE(m_messages->texts(),
             QStringList{QStringLiteral("Некоторые поля пусты! Вы действительно хотите сохранить этот шаблон?")});
    QVERIFY(!QFile::exists(path));

    dlg->lbe3->setText(QStringLiteral("Pw-9876"));
    dlg->save_shablon->click();
    const QByteArray saved = TestFiles::read(path);
    // Still seven lines, but the password appears nowhere in plain text; loading it back below
    // gives "Pw-9876".
    QCOMPARE(saved.count("\r\n"), 7);
    QVERIFY(!saved.contains("Pw-9876"));

    dlg->close_shablon->click();
    dlg->lbe3->clear();
    dlg->insert_shablon->click();
    QCOMPARE(dlg->lbe3->text(), QStringLiteral("Pw-9876"));
    QVERIFY(dlg->chk_s1->isChecked());

    // Another user's key cannot open it: the field stays empty and the user is told.
    TestFiles::write(keyPath(), QByteArray(32, 'k'));
    dlg->lbe3->setText(QStringLiteral("typed"));
    m_messages->clear();
    dlg->insert_shablon->click();
    QCOMPARE(m_messages->texts(),
             QStringList{QStringLiteral("Пароль шаблона не удалось расшифровать: введите его заново")});
    QCOMPARE(dlg->lbe3->text(), QString());
}

void TestNewSip::templateFaults()
{
    Tfrm frm;
    QVERIFY(startOnPeers(frm));
    Tfrm_newsip *dlg = openDialog(frm);
    dlg->shtamp_btn->click();

    // Six lines: their values and ticks are taken, the fields are not filled.
    const QString six = m_dir->file(QStringLiteral("six.txt"));
    // One line short: a refusal is shown, yet the ticks and the host are taken into peerTemplate()
    // while the visible fields stay empty.
    TestFiles::write(six, "plain\r\noffice\r\nulaw\r\nhost1\r\nyes\r\nno\r\n");
    answerFileDialog(six);
    dlg->insert_shablon->click();
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Невозможно открыть файл шаблона!")});
    for (QCheckBox *check : {dlg->chk_s1, dlg->chk_s3, dlg->chk_s4, dlg->chk_s5, dlg->CheckBox2})
        QVERIFY2(check->isChecked(), qPrintable(check->objectName()));
    QVERIFY(!dlg->chk_s2->isChecked());
    QCOMPARE(dlg->peerTemplate().host, QStringLiteral("host1"));
    QCOMPARE(dlg->lbe4->text(), QString());

    // A password as typed in a hand-made file loads as such.
    const QString plain = m_dir->file(QStringLiteral("plain.txt"));
    // A file with LF ends and a password in plain text loads without a message, with the password
    // as written.
    TestFiles::write(plain, "plain\nctx\nulaw\nhost1\nno\nno\nyes\n");
    answerFileDialog(plain);
    m_messages->clear();
    dlg->insert_shablon->click();
    QCOMPARE(m_messages->count(), 0);
    QCOMPARE(dlg->lbe3->text(), QStringLiteral("plain"));
    QVERIFY(dlg->chk_s2->isChecked());

    // A file that cannot be written is named in the box.
    QVERIFY(QDir().mkdir(QStringLiteral("dir.txt")));
    const QString dir = m_dir->file(QStringLiteral("dir.txt"));
    answerFileDialog(dir);
    dlg->save_shablon->click();
    const QString last = m_messages->texts().last();
    QVERIFY2(last.startsWith(QStringLiteral("Невозможно сохранить файл шаблона: ") + dir), qPrintable(last));
}

QTEST_MAIN(TestNewSip)
#include "tst_newsip.moc"
