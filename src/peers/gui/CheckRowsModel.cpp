#include "peers/gui/CheckRowsModel.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

bool isDigits(const QByteArray &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers by value (any length), other names by their bytes, after the numbers.
bool numberLess(const QByteArray &a, const QByteArray &b)
{
    const bool da = isDigits(a);
    const bool db = isDigits(b);
    if (da != db)
        return da;
    if (!da)
        return a < b;
    // Leading zeros aside, a longer number is the greater one.
    qsizetype za = 0;
    while (za + 1 < a.size() && a[za] == '0')
        ++za;
    qsizetype zb = 0;
    while (zb + 1 < b.size() && b[zb] == '0')
        ++zb;
    const QByteArrayView sa = QByteArrayView(a).sliced(za);
    const QByteArrayView sb = QByteArrayView(b).sliced(zb);
    if (sa.size() != sb.size())
        return sa.size() < sb.size();
    return sa < sb;
}

} // namespace

void CheckRowsModel::setRows(QList<PeerBase::PeerCheck> rows, DisplayText::Encoding encoding)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_failures.clear();
    m_encoding = encoding;
    m_saved = true;
    endResetModel();
}

void CheckRowsModel::markUnsaved()
{
    m_saved = false;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, State), index(int(m_rows.size()) - 1, State));
}

int CheckRowsModel::addFailure(const QString &text)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_failures.append(text);
    endInsertRows();
    return row;
}

void CheckRowsModel::clear()
{
    setRows({}, m_encoding);
}

QString CheckRowsModel::details(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (row >= m_rows.size())
        return m_failures[row - m_rows.size()];
    return PeerBase::checkDetails(m_rows[row], m_encoding);
}

QString CheckRowsModel::summary() const
{
    return m_rows.isEmpty() ? QString() : PeerBase::checkSummaryText(m_rows, m_saved);
}

void CheckRowsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount || m_rows.size() < 2)
        return;
    const auto less = [column](const PeerBase::PeerCheck &a, const PeerBase::PeerCheck &b) {
        switch (column) {
        case Number:
            return numberLess(a.number, b.number);
        case Errors:
            return a.errorCount < b.errorCount;
        case Empties:
            return a.emptyCount < b.emptyCount;
        default:
            return a.repaired() < b.repaired();
        }
    };
    std::vector<qsizetype> positions(size_t(m_rows.size()));
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        return order == Qt::AscendingOrder ? less(m_rows[a], m_rows[b]) : less(m_rows[b], m_rows[a]);
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<PeerBase::PeerCheck> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newRow(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        sorted.append(std::move(m_rows[positions[i]]));
        newRow[size_t(positions[i])] = int(i);
    }
    m_rows = std::move(sorted);
    // The selection and the current row follow their rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        const int row = index.row() < int(newRow.size()) ? newRow[size_t(index.row())] : index.row();
        after.append(this->index(row, index.column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int CheckRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size() + m_failures.size());
}

int CheckRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CheckRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    if (role == Qt::ToolTipRole) {
        const QString text = details(row);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (role != Qt::DisplayRole)
        return {};
    if (row >= m_rows.size())
        return index.column() == Number ? QVariant(m_failures[row - m_rows.size()]) : QVariant();
    const PeerBase::PeerCheck &check = m_rows[row];
    switch (index.column()) {
    case Number:
        return QString::fromLatin1(check.number);
    case Errors:
        return QString::number(check.errorCount);
    case Empties:
        return QString::number(check.emptyCount);
    case State:
        return PeerBase::checkStateText(check, m_saved);
    default:
        return {};
    }
}

QVariant CheckRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList titles = {QStringLiteral("Номер"), QStringLiteral("Ошибки"), QStringLiteral("Пустые"),
                                       QStringLiteral("Состояние")};
    return titles.value(section);
}
