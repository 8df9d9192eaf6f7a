#pragma once

#include "app/TextFile.h"
#include "app/gui/Tfrm.h"
#include "peers/gui/NumberListView.h"
#include "peers/gui/PeersTab.h"
#include "support/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QtTest>

// Helpers of the number tab's window tests.
namespace PeersFixture {

// The bytes as any write gives them back: every line (LF, CR LF or a lone CR,
// the last one too) ended by CR LF.
inline QByteArray crlfEverywhere(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    if (!bytes.isEmpty() && !out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

// Picks a context in ComboBox1 with the keyboard, as a person does.
inline void pickContext(PeersTab *tab, int index)
{
    tab->ComboBox1->setCurrentIndex(index == 0 ? 1 : index - 1);
    QTest::keyClick(tab->ComboBox1, index == 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(tab->ComboBox1->currentIndex(), index);
}

// Clicks a row of the number list with the mouse.
inline void clickRow(PeersTab *tab, int row)
{
    const QRect rect = tab->lBox1->rowRect(row);
    QTest::mouseClick(tab->lBox1->viewport(), Qt::LeftButton, {}, rect.center());
}

// Types text into a widget key by key; a line feed is the Return key.
inline void typeText(QWidget *widget, const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClicks(widget, lines[i]);
    }
}

// Ticks "Использовать расширенные свойства" and types at the end of the number's text.
inline void typeAtEndOfText(PeersTab *tab, const QString &text)
{
    QTest::mouseClick(tab->CheckBox1, Qt::LeftButton);
    tab->Memo1->moveCursor(QTextCursor::End);
    typeText(tab->Memo1, text);
}

// Counts the reads of one file from the moment it is called.
inline void countReads(const QString &name, int *reads)
{
    TextFile::setReadHook([name, reads](const QString &path, QByteArray *data, QString *error) {
        if (path == name)
            ++*reads;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return false;
        }
        *data = file.readAll();
        return true;
    });
}

// Starts the window on the standard directory, on the number tab.
inline bool startOnPeers(Tfrm &frm)
{
    Fixture::writeStandardDir();
    if (!Fixture::start(frm))
        return false;
    frm.PGcontrol->setCurrentIndex(Tfrm::TabPeers);
    return true;
}

} // namespace PeersFixture
