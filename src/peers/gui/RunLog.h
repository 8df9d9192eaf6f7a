#pragma once

#include <QListView>
#include <QStringList>

class QAbstractListModel;
class QAction;

// A read-only log of many lines (a run over a whole base logs one line per
// number). Lines are kept as a plain list and only the visible ones are laid
// out, so a hundred thousand lines cost little more than their text. Lines
// can be selected and copied ("Копировать", "Выделить всё").
class RunLog : public QListView
{
    Q_OBJECT
public:
    explicit RunLog(QWidget *parent = nullptr);

    void appendLines(const QStringList &lines);
    void clear();
    const QStringList &lines() const;
    // The lines joined by '\n', as a text field would give them.
    QString toPlainText() const;
    // The selected lines joined by '\n', to the clipboard.
    void copySelection();

private:
    class Model;
    Model *m_model;
    QAction *m_copy;
    QAction *m_selectAll;
};
