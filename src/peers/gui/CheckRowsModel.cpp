#include "peers/gui/CheckRowsModel.h"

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
