// Long waits: the windows keep painting, take no input, and what would start
// meanwhile (a timer's work, closing a window) waits for the end.
#include "app/gui/BusyScope.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

class TestBusyScope : public QObject
{
    Q_OBJECT

private slots:
    void inputWaitsButPaintingGoesOn();
    void idleWorkWaitsForTheLastScope();
    void closingWaitsForTheEnd();
    void windowsOpenedDuringTheWaitTakeInput();
};

// During pause(200) a timer repaints the button and sends it a click and a key press every 20 ms;
// painting must happen while the input is dropped, and a click after the pause works again.
void TestBusyScope::inputWaitsButPaintingGoesOn()
{
    QPushButton button(QStringLiteral("Применить"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    int painted = 0;
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, &button, [&] {
        button.repaint();
        ++painted;
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
    });
    painter.start(20);
    QVERIFY(!BusyScope::isBusy());
    BusyScope::pause(200);
    painter.stop();
    QVERIFY(painted > 0);
    QCOMPARE(clicked.count(), 0);

    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

void TestBusyScope::idleWorkWaitsForTheLastScope()
{
    QObject context;
    QStringList done;
    // With no scope alive, whenIdle runs the work at once.
    BusyScope::whenIdle(&context, [&] { done << QStringLiteral("at once"); });
    QCOMPARE(done, QStringList { QStringLiteral("at once") });
    {
        const BusyScope outer;
        {
            const BusyScope inner;
            BusyScope::whenIdle(&context, [&] { done << QStringLiteral("later"); });
        }
        // The outer scope is still alive, so the queued work waits even though the scope that
        // queued it has ended.
        QVERIFY(BusyScope::isBusy());
        QTest::qWait(20);
        QCOMPARE(done.size(), 1);
        auto *gone = new QObject;
        // Work whose context object is deleted before the wait ends is dropped and never runs.
        BusyScope::whenIdle(gone, [&] { done << QStringLiteral("dropped"); });
        delete gone;
    }
    // Once the last scope ends, the queued work runs exactly once.
    QTRY_COMPARE(done.size(), 2);
    QCOMPARE(done.last(), QStringLiteral("later"));
    QTest::qWait(20);
    QCOMPARE(done.size(), 2);
}

void TestBusyScope::closingWaitsForTheEnd()
{
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    {
        const BusyScope busy;
        QCloseEvent byUser;
        // Marked spontaneous so it counts as a close from the user; while busy, such a close is
        // refused and the window stays open.
        QSpontaneKeyEvent::setSpontaneous(&byUser);
        qApp->notify(&window, &byUser);
        QVERIFY(!byUser.isAccepted());
        QTest::qWait(20);
        QVERIFY(window.isVisible());
    }
    // After the scope ends the refused close is carried out.
    QTRY_VERIFY(!window.isVisible());
}

void TestBusyScope::windowsOpenedDuringTheWaitTakeInput()
{
    QWidget main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // The button is shown only after the scope begins; windows opened during the wait must still
    // take clicks.
    const BusyScope busy;
    QPushButton box(QStringLiteral("OK"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy clicked(&box, &QPushButton::clicked);
    QTest::mouseClick(&box, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(TestBusyScope)
#include "tst_busyscope.moc"
