#pragma once

#include "validation/ConfigCheck.h"

#include <QAbstractTableModel>
#include <QList>

// The findings of a check as rows: line, severity, text, and the file when
// some of them are in included files.
class FindingsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Line, Severity, Text, File };

    using QAbstractTableModel::QAbstractTableModel;

    void setFindings(QList<ConfigCheck::Finding> findings);
    const ConfigCheck::Finding &finding(int row) const { return m_findings.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ConfigCheck::Finding> m_findings;
    bool m_files = false; // some findings name an included file
};
