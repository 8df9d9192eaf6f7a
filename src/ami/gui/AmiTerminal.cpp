#include "ami/gui/AmiTerminal.h"

#include <QFontDatabase>

AmiTerminal::AmiTerminal(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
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
    // One insertion for the whole batch: a long session stays quick to append to.
    appendPlainText(QString::fromUtf8(lines.join('\n')));
}
