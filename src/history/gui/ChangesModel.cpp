/*
 * Serves the change list to a table view. Rows come from a ChangeLog::Listing, and a row's entry
 * is read only when the view asks for it. The last row read is kept, so the four column requests
 * of one row read the listing once.
 */
#include "history/gui/ChangesModel.h"

#include <QDateTime>

void ChangesModel::setListing(ChangeLog::Listing listing)
{
    beginResetModel();
    m_listing = std::move(listing);
    // The cache is cleared inside the reset, so an entry from the old listing is never returned
    // for the same row number of the new one.
    m_cachedRow = -1;
    endResetModel();
}

QByteArray ChangesModel::idAt(int row) const
{
    // Rows out of range give an empty id rather than reaching the listing.
    if (row < 0 || row >= rowCount())
        return {};
    return m_listing.idAt(row);
}

ChangeLog::Entry ChangesModel::entryAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // The view asks data() column by column, so row 7's Time, Operation, Author and File cost one
    // read of the listing.
    if (row != m_cachedRow) {
        m_cached = m_listing.at(row);
        m_cachedRow = row;
    }
    return m_cached;
}

int ChangesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_listing.size());
}

int ChangesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ChangesModel::timeText(const ChangeLog::Entry &entry)
{
    return QDateTime::fromSecsSinceEpoch(entry.time).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QVariant ChangesModel::data(const QModelIndex &index, int role) const
{
    // Only the display and tooltip roles have text; every other role is empty.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const ChangeLog::Entry e = entryAt(index.row());
    switch (index.column()) {
    case Time:
        return timeText(e);
    case Operation:
        return e.operation;
    case Author:
        // The tooltip adds the origin after the author, as "AUTHOR, ORIGIN"; the cell shows the
        // author alone.
        return role == Qt::ToolTipRole ? e.author + QStringLiteral(", ") + ChangeMessage::originText(e.origin)
                                       : e.author;
    case File:
        return e.fileName;
    }
    return {};
}

QVariant ChangesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Time:
        return QStringLiteral("Время");
    case Operation:
        return QStringLiteral("Операция");
    case Author:
        return QStringLiteral("Автор");
    case File:
        return QStringLiteral("Файл");
    }
    return {};
}
