#include "app/TextFile.h"
#include "app/gui/Tfrm.h"
#include "dialplan/gui/DialplanEditor.h"
#include "dialplan/gui/DialplanTab.h"
#include "peers/gui/PeersTab.h"
#include "support/MainWindowFixture.h"

#include <QComboBox>
#include <QtTest>

namespace {
QByteArray editorBytes(Tfrm &frm)
{
    QByteArray bytes;
    if (!frm.dialplanTab->ExtMemo->fileBytes(&bytes))
        qWarning("editor text not encodable");
    return bytes;
}
} // namespace

class TestDialplanTab : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void editorKeepsFileBytes_data();
    void editorKeepsFileBytes();
    void failedReadKeepsPreviousContexts();

};

void TestDialplanTab::editorKeepsFileBytes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("contexts");

    QTest::newRow("mixed line ends, no final end")
        << QByteArray("[a]\r\nexten => 1,1,Noop\n[b]\rexten => 2,1,Noop") << QStringList{QStringLiteral("a"),
                                                                                      QStringLiteral("b")};
    QTest::newRow("windows-1251 comment")
        << QByteArray("; \xcf\xeb\xe0\xed \xed\xe0\xe1\xee\xf0\xe0\r\n[office]\r\n") << QStringList{QStringLiteral("office")};
    QTest::newRow("utf-8 context name") << QByteArray("[\xd0\xbe\xd1\x84\xd0\xb8\xd1\x81]\n")
                                        << QStringList{QStringLiteral("офис")};
    QTest::newRow("nul bytes") << QByteArray("[a]\n\0\0exten\n", 12) << QStringList{QStringLiteral("a")};
    QTest::newRow("multi-megabyte line") << QByteArray("[a]\n") + QByteArray(3 * 1024 * 1024, 'x') + "\n[b]\n"
                                         << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestDialplanTab::editorKeepsFileBytes()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, contexts);

    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings());
    TestFiles::write(QStringLiteral("sip.conf"), Fixture::sipConf());
    TestFiles::write(QStringLiteral("extensions.conf"), content);
    Tfrm frm;
    QVERIFY(Fixture::start(frm));

    QCOMPARE(m_messages->count(), 0);
    QVERIFY(frm.state().DialplanLoaded);
    QStringList shown;
    for (int i = 0; i < frm.dialplanTab->context_box->count(); ++i)
        shown << frm.dialplanTab->context_box->itemText(i);
    QCOMPARE(shown, contexts);
    QCOMPARE(frm.dialplanTab->context_box->currentIndex(), contexts.isEmpty() ? -1 : 0);
    QVERIFY(frm.dialplanTab->ExtMemo->isReadOnly());
    // What the editor holds gives back the file byte for byte.
    QVERIFY(editorBytes(frm) == content);
    QCOMPARE(TestFiles::read(QStringLiteral("extensions.conf")), content);
}

void TestDialplanTab::failedReadKeepsPreviousContexts()
{
    Fixture::writeStandardDir();
    Tfrm frm;
    QVERIFY(Fixture::start(frm));
    QCOMPARE(frm.peersTab->ComboBox1->count(), 3);

    TextFile::setReadHook([](const QString &, QByteArray *, QString *) { return false; });
    QVERIFY(!frm.dialplanTab->LoadContextList());
    QCOMPARE(m_messages->texts(), QStringList{QStringLiteral("Не удается открыть файл: extensions.conf")});
    QVERIFY(editorBytes(frm).isEmpty());
    QVERIFY(frm.state().ContextList.isEmpty());
    QCOMPARE(frm.peersTab->ComboBox1->count(), 3);

    // A missing file changes nothing at all.
    TextFile::setReadHook({});
    QVERIFY(frm.dialplanTab->LoadContextList());
    QVERIFY(QFile::remove(QStringLiteral("extensions.conf")));
    QVERIFY(!frm.dialplanTab->LoadContextList());
    QCOMPARE(frm.state().ContextList.size(), 3);
    QVERIFY(!editorBytes(frm).isEmpty());
}

QTEST_MAIN(TestDialplanTab)
#include "tst_dialplantab.moc"
