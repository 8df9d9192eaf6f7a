#pragma once

#include "peers/NumberList.h"

#include <QAbstractListModel>
#include <QListView>

// The numbers of the number list as a model: one row a number, its text made
// only when the row is shown. Showing another list is a reset, not 100 000
// items made and thrown away.
class NumberListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setNumbers(const PeerBase::NumberList &numbers);
    const PeerBase::NumberList &numbers() const { return m_numbers; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    PeerBase::NumberList m_numbers;
};

// The number list of the number tab (lBox1): a list view over the numbers'
// model with one row selected at most. It reports the current row as a list
// widget does (currentRowChanged), and gives the rows' texts by row.
class NumberListView : public QListView
{
    Q_OBJECT
public:
    explicit NumberListView(QWidget *parent = nullptr);

    // Replaces the rows; nothing is current or selected afterwards.
    void setNumbers(const PeerBase::NumberList &numbers);
    const PeerBase::NumberList &numbers() const { return m_model->numbers(); }
    void clear() { setNumbers({}); }

    int count() const { return m_model->rowCount(); }
    int currentRow() const;
    // Makes the row current and selected (-1: none), as a click would but
    // without the click.
    void setCurrentRow(int row);
    // The number a row shows ("" for no such row); the current row's.
    QByteArray number(int row) const;
    QString text(int row) const { return QString::fromLatin1(number(row)); }
    QString currentText() const { return text(currentRow()); }
    // The first row that shows exactly the number, or -1.
    int rowOf(QByteArrayView number) const;
    // Where a row is drawn, in the viewport.
    QRect rowRect(int row) const;
    void scrollToRow(int row);

Q_SIGNALS:
    void currentRowChanged(int row);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    NumberListModel *m_model;
};
