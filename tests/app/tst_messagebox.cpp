// The real boxes: which button Enter and Escape press.
#include "app/gui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void confirmKeys_data();
    void confirmKeys();
};

void TestMessageBox::confirmKeys_data()
{
    QTest::addColumn<bool>("defaultNo");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Enter takes Да") << false << int(Qt::Key_Return) << true;
    QTest::newRow("Escape takes Нет") << false << int(Qt::Key_Escape) << false;
    // Trusting an unknown server is never one stray Enter away.
    QTest::newRow("risky question: Enter takes Нет") << true << int(Qt::Key_Return) << false;
    QTest::newRow("risky question: Escape takes Нет") << true << int(Qt::Key_Escape) << false;
}

void TestMessageBox::confirmKeys()
{
    QFETCH(bool, defaultNo);
    QFETCH(int, key);
    QFETCH(bool, answer);
    bool pressed = false;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QCOMPARE(box->defaultButton()->text(), defaultNo ? QStringLiteral("Нет") : QStringLiteral("Да"));
        QTest::keyClick(box, Qt::Key(key));
        pressed = true;
    });
    // Should the box not be found, it is closed so the test cannot hang.
    QTimer::singleShot(5000, this, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    QCOMPARE(MessageBox::confirm(nullptr, QStringLiteral("Доверять этому серверу?"), defaultNo), answer);
    QVERIFY(pressed);
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
