#pragma once

#include "history/ChangeLog.h"

#include <QAbstractTableModel>

// The changes of a history as rows (time, operation, author, file), newest
// first; each row is read from its line of the list only when shown.
class ChangesModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Time, Operation, Author, File, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setListing(ChangeLog::Listing listing);
    QByteArray idAt(int row) const;
    ChangeLog::Entry entryAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "15.12.2026 19:12:51" in local time.
    static QString timeText(const ChangeLog::Entry &entry);

private:
    ChangeLog::Listing m_listing;
    // The row read last: a view asks for each of its columns in turn.
    mutable int m_cachedRow = -1;
    mutable ChangeLog::Entry m_cached;
};
