/*
 * NumberListModel holds its own number list and makes a row's text only when data asks for it;
 * NumberListView owns one such model, allows a single selection, and turns the index-based view
 * interface into plain row numbers. The reset in setNumbers drops the current row. currentChanged
 * reports every change of the current row as currentRowChanged, with -1 when no row is current.
 */
#include "peers/gui/NumberListView.h"

#include <QItemSelectionModel>

void NumberListModel::setNumbers(const PeerBase::NumberList &numbers)
{
    beginResetModel();
    m_numbers = numbers;
    endResetModel();
}

int NumberListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_numbers.size());
}

QVariant NumberListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_numbers.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromLatin1(m_numbers[index.row()]); // numbers are plain ASCII by the integer test
    return {};
}

Qt::ItemFlags NumberListModel::flags(const QModelIndex &index) const
{
    // Without ItemIsEditable, rows cannot be edited even apart from the edit triggers.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

NumberListView::NumberListView(QWidget *parent)
    : QListView(parent)
    , m_model(new NumberListModel(this))
{
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row as high as the first: a hundred thousand rows are not measured one by one.
    setUniformItemSizes(true);
}

void NumberListView::setNumbers(const PeerBase::NumberList &numbers)
{
    m_model->setNumbers(numbers);
}

int NumberListView::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void NumberListView::setCurrentRow(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    // An out-of-range row, -1 included, gives an invalid index, so the selection is cleared.
    if (index.isValid())
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        selectionModel()->clear();
}

QByteArray NumberListView::number(int row) const
{
    if (row < 0 || row >= count())
        return {};
    return m_model->numbers()[row].toByteArray();
}

int NumberListView::rowOf(QByteArrayView number) const
{
    return int(m_model->numbers().indexOf(number));
}

QRect NumberListView::rowRect(int row) const
{
    return visualRect(m_model->index(row, 0));
}

void NumberListView::scrollToRow(int row)
{
    scrollTo(m_model->index(row, 0));
}

void NumberListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base runs first, so the view has taken the new current index before listeners ask for
    // it.
    QListView::currentChanged(current, previous);
    emit currentRowChanged(current.isValid() ? current.row() : -1);
}
