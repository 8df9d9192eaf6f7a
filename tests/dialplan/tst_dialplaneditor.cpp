/*
 * Exercises the dialplan editor on the contexts tab of a started main window: syntax colouring
 * switched by a tool button, folding at each context header, the hint on include targets that no
 * context defines, numbered bookmarks, the right-click menu, and the colours of a grabbed image.
 * Every test starts a new window on kDialplan through startOn. The editor styles and folds lines
 * only as it paints them, so the helpers repaint the viewport before reading a style or fold level
 * through SendScintilla. Line and index arguments are 0-based, as in the numbers beside kDialplan.
 */
#include "app/gui/EditorMenu.h"
#include "app/gui/Tfrm.h"
#include "dialplan/DialplanSyntax.h"
#include "dialplan/gui/DialplanEditor.h"
#include "dialplan/gui/DialplanTab.h"
#include "DialplanFixture.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace DialplanSyntax;

namespace {

using DialplanFixture::startOn;

const QByteArray kDialplan = "; office dialplan\r\n"                    // 0
                             "[general]\r\n"                            // 1
                             "static=yes\r\n"                           // 2
                             "[office]\r\n"                             // 3
                             "exten => 100,1,Dial(SIP/${EXTEN}) ; c\r\n" // 4
                             "include => ofice\r\n"                     // 5
                             "[sales]\r\n"                              // 6
                             "include => office\r\n"                    // 7
                             "exten => _8XX.,n,Hangup() /* old\r\n"     // 8
                             "still old */\r\n";                        // 9

// The editor styles (and folds) the lines it shows as it paints them.
void paint(DialplanEditor *editor)
{
    // repaint paints at once, so the styles are set by the time the call returns.
    editor->viewport()->repaint();
}

// Converts the line and index to a document position and reads the style that Scintilla stored
// there.
int styleAt(DialplanEditor *editor, int line, int index)
{
    paint(editor);
    return int(editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, editor->positionFromLineIndex(line, index)));
}

int foldLevel(DialplanEditor *editor, int line)
{
    paint(editor);
    return int(editor->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, line));
}

// A header carries SC_FOLDLEVELHEADERFLAG on top of its level.
bool isFoldHeader(DialplanEditor *editor, int line)
{
    return foldLevel(editor, line) & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG;
}

// Counts pixels whose colour matches exactly. The loops include bottom and right because QRect
// gives them as the last row and column inside the rectangle.
int countColour(const QImage &image, const QRect &area, const QColor &colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

} // namespace

class TestDialplanEditor : public WindowTestCase
{
    Q_OBJECT
private Q_SLOTS:
    void highlighting_data();
    void highlighting();
    void foldsByContext();
    void includeUnderline();
    void bookmarks();
    void contextMenu();
    void tabShowsMarginsAndColours();
};

void TestDialplanEditor::highlighting_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("style");

    QTest::newRow("comment line") << 0 << 3 << int(Comment);
    QTest::newRow("key word") << 4 << 1 << int(Keyword);
    QTest::newRow("arrow") << 4 << 6 << int(Keyword);
    QTest::newRow("number") << 4 << 9 << int(Number);
    QTest::newRow("application") << 4 << 15 << int(Object);
    QTest::newRow("plain word") << 4 << 20 << int(Default);
    QTest::newRow("variable") << 4 << 26 << int(Variable);
    QTest::newRow("comment after code") << 4 << 36 << int(Comment);
    QTest::newRow("dot") << 8 << 13 << int(Dot);
    QTest::newRow("block comment, next line") << 9 << 2 << int(Comment);
}

void TestDialplanEditor::highlighting()
{
    QFETCH(int, line);
    QFETCH(int, index);
    QFETCH(int, style);

    Tfrm frm;
    QVERIFY(startOn(frm, kDialplan));
    DialplanTab *tab = frm.dialplanTab;
    // Highlighting starts off, and then every character has the default style.
    QVERIFY(!tab->ExtMemo->isHighlighting());
    QCOMPARE(styleAt(tab->ExtMemo, line, index), int(Default));

    // ToolButton28 toggles highlighting and stays checked while it is on.
    tab->ToolButton28->click();
    QVERIFY(tab->ExtMemo->isHighlighting());
    QVERIFY(tab->ToolButton28->isChecked());
    QCOMPARE(styleAt(tab->ExtMemo, line, index), style);

    // Switching it off brings the default style back, so no colours are left over.
    tab->ToolButton28->click();
    QVERIFY(!tab->ExtMemo->isHighlighting());
    QCOMPARE(styleAt(tab->ExtMemo, line, index), int(Default));
}

void TestDialplanEditor::foldsByContext()
{
    Tfrm frm;
    QVERIFY(startOn(frm, kDialplan));
    DialplanEditor *editor = frm.dialplanTab->ExtMemo;
    const auto visible = [editor](int line) {
        return editor->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, line) != 0;
    };
    // Paints first so that the fold levels exist before the fold is toggled.
    const auto toggle = [editor](int line) {
        paint(editor);
        editor->SendScintilla(QsciScintillaBase::SCI_TOGGLEFOLD, line);
    };
    const QList<int> headers{1, 3, 6};
    for (int line = 0; line < 10; ++line)
        QCOMPARE(isFoldHeader(editor, line), headers.contains(line));

    // A context folds up to the next header.
    toggle(3);
    QVERIFY(visible(3) && !visible(4) && !visible(5) && visible(6));
    toggle(3);
    QVERIFY(visible(4) && visible(5));
    // The last one, to the end of the text.
    toggle(6);
    QVERIFY(!visible(7) && !visible(9));
    // Unfolded again so that the later steps see every line.
    toggle(6);

    // The folds stay when the colours come on.
    frm.dialplanTab->ToolButton28->click();
    QVERIFY(isFoldHeader(editor, 3));
    QVERIFY(!isFoldHeader(editor, 4));

    // A header typed in edit mode opens a fold.
    frm.dialplanTab->ToolButton10->click();
    editor->setCursorPosition(5, 0);
    QTest::keyClicks(editor, QStringLiteral("[x]\r"));
    QVERIFY(isFoldHeader(editor, 5));
    toggle(5);
    QVERIFY(!visible(6) && visible(7));
    // A folded header that stops being one gives its lines back.
    editor->setCursorPosition(5, 0);
    // Delete removes the "[", so "x]" is no longer a header.
    QTest::keyClick(editor, Qt::Key_Delete);
    QVERIFY(!isFoldHeader(editor, 5));
    QVERIFY(visible(6));
}

void TestDialplanEditor::includeUnderline()
{
    Tfrm frm;
    QVERIFY(startOn(frm, kDialplan));
    DialplanEditor *editor = frm.dialplanTab->ExtMemo;
    // "include => " is 11 characters long, so index 11 is the start of "ofice".
    const int typo = editor->positionFromLineIndex(5, 11);
    QCOMPARE(editor->hintAt(typo), QStringLiteral("Контекст не найден"));
    // The hint covers the five characters of the name: typo + 4 is the last of them and typo + 5
    // lies past it.
    QCOMPARE(editor->hintAt(typo + 4), QStringLiteral("Контекст не найден"));
    QCOMPARE(editor->hintAt(typo + 5), QString()); // past the name
    QCOMPARE(editor->hintAt(editor->positionFromLineIndex(7, 11)), QString());

    // Defining the context takes the underline away once the change is seen.
    frm.dialplanTab->ToolButton10->click();
    editor->setCursorPosition(0, 0);
    QTest::keyClicks(editor, QStringLiteral("[ofice]\r"));
    // QTRY_COMPARE retries until its timeout, since the hint goes away only once the change has
    // been checked.
    QTRY_COMPARE(editor->hintAt(editor->positionFromLineIndex(6, 11)), QString());

    // With a #include the contexts may be elsewhere: nothing is underlined.
    Tfrm other;
    // A second window on the same text plus a #include line, which may define contexts elsewhere.
    QVERIFY(startOn(other, kDialplan + "#include \"more.conf\"\r\n"));
    QCOMPARE(other.dialplanTab->ExtMemo->hintAt(typo), QString());
}

void TestDialplanEditor::bookmarks()
{
    Tfrm frm;
    QVERIFY(startOn(frm, kDialplan));
    DialplanEditor *editor = frm.dialplanTab->ExtMemo;
    // -1 means bookmark 3 is not set.
    QCOMPARE(editor->bookmarkLine(3), -1);

    editor->setCursorPosition(6, 2);
    // Ctrl+Shift+3 sets bookmark 3 on the cursor's line; in view mode the key inserts nothing.
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->bookmarkLine(3), 6);
    // text(6) includes the line end.
    QCOMPARE(editor->text(6), QStringLiteral("[sales]\r\n")); // the view mode text is untouched

    // Set again elsewhere, the bookmark moves.
    editor->setCursorPosition(8, 0);
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->bookmarkLine(3), 8);
    editor->setCursorPosition(0, 0);
    // Ctrl+3 without Shift moves the cursor to the line of bookmark 3.
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier);
    int line = -1, index = -1;
    editor->getCursorPosition(&line, &index);
    QCOMPARE(line, 8);

    // Set again on its own line, it goes away.
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->bookmarkLine(3), -1);
}

void TestDialplanEditor::contextMenu()
{
    Tfrm frm;
    QVERIFY(startOn(frm, kDialplan));
    DialplanEditor *editor = frm.dialplanTab->ExtMemo;
    // Sends a right-click event at (40, 10) of the viewport and lists each action's text with + if
    // it is enabled and - if not, skipping separators. An empty list means no menu named
    // EditorMenu popped up, and closing the menu lets the next call open a new one.
    const auto menuState = [editor] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 10), editor->viewport()->mapToGlobal(QPoint(40, 10)));
        QApplication::sendEvent(editor->viewport(), &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QStringList state;
        if (!menu || menu->objectName() != QStringLiteral("EditorMenu"))
            return state;
        for (const QAction *a : menu->actions()) {
            if (!a->isSeparator())
                state << a->text() + (a->isEnabled() ? QStringLiteral("+") : QStringLiteral("-"));
        }
        menu->close();
        return state;
    };

    // View mode, nothing selected.
    QCOMPARE(menuState(), (QStringList{QStringLiteral("Отменить-"), QStringLiteral("Повторить-"),
                                       QStringLiteral("Вырезать-"), QStringLiteral("Копировать-"),
                                       QStringLiteral("Вставить-"), QStringLiteral("Удалить-"),
                                       QStringLiteral("Выделить всё+")}));
    // Edit mode with a selection, after a change.
    frm.dialplanTab->ToolButton10->click();
    editor->setCursorPosition(0, 0);
    QTest::keyClicks(editor, QStringLiteral("x"));
    editor->setSelection(0, 0, 0, 3);
    // After typing x in edit mode and selecting the first three characters, Undo and the editing
    // actions are enabled, while Redo is not.
    QCOMPARE(menuState(), (QStringList{QStringLiteral("Отменить+"), QStringLiteral("Повторить-"),
                                       QStringLiteral("Вырезать+"), QStringLiteral("Копировать+"),
                                       QStringLiteral("Вставить+"), QStringLiteral("Удалить+"),
                                       QStringLiteral("Выделить всё+")}));

    // The actions act on the editor.
    const QString line = editor->text(0);
    // A menu made directly and never shown; it has no parent, so the scoped pointer owns it.
    QScopedPointer<QMenu> menu(EditorMenu::create(editor, nullptr));
    // Delete removes the three selected characters.
    menu->findChild<QAction *>(QStringLiteral("EditorMenuDelete"))->trigger();
    QCOMPARE(editor->text(0), line.mid(3));
    // reset deletes the first menu before a new one is made for Undo.
    menu.reset(EditorMenu::create(editor, nullptr));
    menu->findChild<QAction *>(QStringLiteral("EditorMenuUndo"))->trigger();
    // Undo restores the line saved before the delete, with its x still in it.
    QCOMPARE(editor->text(0), line);
}

// The tab as a user sees it with highlighting on: line numbers, colours, a
// bookmark and the change bar. VESTARO_SCREENSHOT names a file to keep it in.
void TestDialplanEditor::tabShowsMarginsAndColours()
{
    Tfrm frm;
    QVERIFY(startOn(frm, kDialplan));
    DialplanTab *tab = frm.dialplanTab;
    tab->ToolButton28->click();
    tab->ExtMemo->setCursorPosition(3, 0);
    QTest::keyClick(tab->ExtMemo, Qt::Key_1, Qt::ControlModifier | Qt::ShiftModifier);
    tab->ToolButton10->click();
    tab->ExtMemo->setCursorPosition(4, 0);
    QTest::keyClicks(tab->ExtMemo, QStringLiteral("; "));
    tab->ToolButton9->click();
    tab->ExtMemo->setCursorPosition(7, 0);
    QTest::keyClicks(tab->ExtMemo, QStringLiteral(" "));
    tab->ToolButton23->click();
    // Lets pending events run so that the widgets show their latest state before they are grabbed.
    QApplication::processEvents();

    const QImage image = frm.grab().toImage();
    // The image is saved only when the variable is set and not empty.
    if (const QByteArray path = qgetenv("VESTARO_SCREENSHOT"); !path.isEmpty())
        image.save(QString::fromLocal8Bit(path));

    const QImage editor = tab->ExtMemo->grab().toImage();
    int marginWidth = 0;
    // Margins 0 to 3 lie side by side at the left edge, so their summed width bounds the strip
    // searched for margin colours.
    for (int m = 0; m < 4; ++m)
        marginWidth += tab->ExtMemo->marginWidth(m);
    const QRect margin(0, 0, marginWidth, editor.height());
    QVERIFY(countColour(editor, margin, QColor(252, 233, 0)) > 0); // changed line
    QVERIFY(countColour(editor, margin, QColor(0, 176, 0)) > 0);   // saved line
    QVERIFY(countColour(editor, margin, QColor(0, 0, 160)) > 0);   // bookmark 1
    QVERIFY(countColour(editor, editor.rect(), QColor(192, 192, 192)) > 0); // comments
    QVERIFY(countColour(editor, editor.rect(), QColor(128, 0, 0)) > 0);     // the found header, selected
}

// QTEST_MAIN creates a QApplication, which these widget tests need.
QTEST_MAIN(TestDialplanEditor)
#include "tst_dialplaneditor.moc"
