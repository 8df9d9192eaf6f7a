#include "ami/gui/AmiTerminal.h"

#include <QFontDatabase>
#include <QTextBlock>

AmiTerminal::AmiTerminal(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Nothing here is typed, and a history of every appended line would keep
    // the dropped ones alive.
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::black);
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);
}

void AmiTerminal::appendLines(const QList<QByteArray> &lines)
{
    // A batch longer than the terminal holds shows only its end.
    const qsizetype skip = qMax<qsizetype>(0, lines.size() - kMaxLines);
    append(QString::fromUtf8(lines.mid(skip).join('\n')), lines.size() - skip);
}

void AmiTerminal::appendNote(const QString &text)
{
    append(text, 1);
}

// The old lines go before the new ones arrive, in one removal per batch. The
// document's own block limit is not used: it walks the removed lines one by
// one with a cursor that lays each of them out, which makes every append slow
// once the terminal is full.
void AmiTerminal::append(const QString &text, qsizetype lineCount)
{
    QTextDocument *doc = document();
    const qsizetype held = doc->isEmpty() ? 0 : doc->blockCount();
    const qsizetype excess = held + lineCount - kMaxLines;
    if (excess >= held) {
        clear();
    } else if (excess > 0) {
        // Inside an edit block the cursor does not lay out the line it lands on.
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        cursor.setPosition(doc->findBlockByNumber(int(excess)).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    }
    // One insertion for the whole batch: a long session stays quick to append to.
    appendPlainText(text);
}
