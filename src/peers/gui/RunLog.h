#pragma once

#include <QListView>
#include <QStringList>

#include <functional>

class QAction;

// A read-only log of many lines (a run over a whole base logs one line per
// number). Only the visible lines are laid out, and a run's lines can be made
// only when they are shown or copied, so a hundred thousand lines cost little
// more than the outcomes they tell of. Lines can be selected and copied
// ("Копировать", "Выделить всё").
class RunLog : public QListView
{
    Q_OBJECT
public:
    // Line i of count lines made on demand.
    using LineMaker = std::function<QString(qsizetype i)>;

    explicit RunLog(QWidget *parent = nullptr);

    void appendLines(const QStringList &lines);
    // count lines, each made by make when it is needed; longest: the index of
    // the first of the longest of them (its width is every row's width).
    void appendMade(qsizetype count, LineMaker make, qsizetype longest);
    void clear();
    int lineCount() const;
    QString line(int row) const;
    QStringList lines() const;
    // The lines joined by '\n', as a text field would give them.
    QString toPlainText() const;
    // The selected lines joined by '\n', to the clipboard.
    void copySelection();

private:
    class Model;
    // The rows' size once text is among them: wider when it is longer than
    // the longest so far (or the first).
    QSize rowSizeWith(const QString &text);

    Model *m_model;
    QAction *m_copy;
    QAction *m_selectAll;
};
