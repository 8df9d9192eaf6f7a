#pragma once

#include "verify/Comparison.h"

#include <QAbstractTableModel>

// The differences of a comparison with the exchange, one row each: number
// (or [context]), field, the file's value, the exchange's.
class DifferencesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Subject, Field, InFile, OnExchange, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setDifferences(QList<Verify::Difference> differences);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Verify::Difference> m_rows;
};
