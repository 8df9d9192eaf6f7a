#include "peers/gui/CheckRowsModel.h"

void CheckRowsModel::setCheck(PeerBase::BaseCheck check, DisplayText::Encoding encoding)
{
    beginResetModel();
    m_check = std::move(check);
    m_failures.clear();
    m_encoding = encoding;
    endResetModel();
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
    setCheck({}, m_encoding);
}

QString CheckRowsModel::details(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    if (row >= checkRows())
        return m_failures[row - checkRows()];
    return PeerBase::checkDetails(m_check, row, m_encoding);
}

int CheckRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(checkRows() + m_failures.size());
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
    if (row >= checkRows())
        return index.column() == Number ? QVariant(m_failures[row - checkRows()]) : QVariant();
    const PeerBase::PeerCheck &check = m_check.rows[row];
    switch (index.column()) {
    case Number:
        return QString::fromLatin1(m_check.number(check));
    case Errors:
        return QString::number(check.errorCount);
    case Empties:
        return QString::number(check.emptyCount);
    case State:
        return PeerBase::checkStateText(check);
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
