#pragma once

#include <QLabel>

// One panel of the main window's status bar. Its text is its accessible name,
// as for any label, so a screen reader reads what the panel shows. A panel
// that elides draws a text too long for it cut in the middle; text() stays
// whole.
class StatusPanel : public QLabel
{
    Q_OBJECT
public:
    StatusPanel(int index, QWidget *parent);

    void setElideMiddle(bool elide) { m_elide = elide; }
    // The text as drawn: cut in the middle when it does not fit an eliding panel.
    QString shownText() const;
    // The width that shows the longest of these texts whole, and at least minimum.
    int widthFor(const QStringList &texts, int minimum);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textArea() const;

    bool m_elide = false;
};
