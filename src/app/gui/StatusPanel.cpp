#include "app/gui/StatusPanel.h"

#include <QPainter>
#include <QStyle>

StatusPanel::StatusPanel(int index, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("StBarPanel%1").arg(index));
    // What the panel is; with VESTARO_A11Y_IDS=1 its object name replaces this.
    setAccessibleDescription(QStringLiteral("Строка состояния %1").arg(index));
}

int StatusPanel::widthFor(const QStringList &texts, int minimum)
{
    const QString kept = text();
    // A little air after the text, so that it does not touch the frame.
    const int air = fontMetrics().horizontalAdvance(QLatin1Char('x'));
    int width = minimum;
    for (const QString &t : texts) {
        setText(t);
        width = qMax(width, sizeHint().width() + air);
    }
    setText(kept);
    return width;
}

QRect StatusPanel::textArea() const
{
    // A framed label keeps half an 'x' of room before its text, as QLabel does.
    const int lead = indent() < 0 && frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    return contentsRect().adjusted(lead, 0, 0, 0);
}

QString StatusPanel::shownText() const
{
    if (!m_elide)
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, textArea().width());
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QFrame::paintEvent(event);
    QPainter painter(this);
    style()->drawItemText(&painter, textArea(), int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
