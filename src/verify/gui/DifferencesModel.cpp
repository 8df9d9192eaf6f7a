/*
 * Presents a comparison's differences as a flat four-column table. setDifferences replaces all
 * rows at once under a model reset, and data() maps each column to one field of the Difference.
 */
#include "verify/gui/DifferencesModel.h"

void DifferencesModel::setDifferences(QList<Verify::Difference> differences)
{
    beginResetModel();
    m_rows = std::move(differences);
    endResetModel();
}

int DifferencesModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DifferencesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DifferencesModel::data(const QModelIndex &index, int role) const
{
    // Tooltips give the cell's own text; other roles, and rows outside the list, give nothing.
    if (!index.isValid() || index.row() >= m_rows.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const Verify::Difference &d = m_rows[index.row()];
    // The exchange speaks UTF-8; the file's values are shown the same way, as
    // the exchange would print them.
    switch (index.column()) {
    case Subject:
        return QString::fromUtf8(d.subject);
    case Field:
        return QString::fromUtf8(d.field);
    case InFile:
        return QString::fromUtf8(d.file);
    case OnExchange:
        return QString::fromUtf8(d.exchange);
    default:
        return {};
    }
}

QVariant DifferencesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers are named; rows have none.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Subject:
        return QStringLiteral("Номер");
    case Field:
        return QStringLiteral("Поле");
    case InFile:
        return QStringLiteral("в файле");
    case OnExchange:
        return QStringLiteral("на станции");
    default:
        return {};
    }
}
