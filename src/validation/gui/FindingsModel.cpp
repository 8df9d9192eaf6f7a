/*
 * Presents a list of check findings as a flat table for a view. setFindings replaces the whole
 * list inside one model reset and also notes whether any finding names a file; that flag alone
 * decides whether the File column exists. data reads the row's finding for display, tooltip,
 * colour and alignment, and headerData gives fixed column titles.
 */
#include "validation/gui/FindingsModel.h"

#include <QBrush>
#include <QFileInfo>

void FindingsModel::setFindings(QList<ConfigCheck::Finding> findings)
{
    // The reset brackets both the list and the column-count flag, so attached views requery rows
    // and columns together; a fourth column appears only while some finding has a non-empty file.
    beginResetModel();
    m_findings = std::move(findings);
    m_files = std::any_of(m_findings.cbegin(), m_findings.cend(),
                          [](const ConfigCheck::Finding &f) { return !f.file.isEmpty(); });
    endResetModel();
}

int FindingsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_findings.size());
}

int FindingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_files ? 4 : 3);
}

QVariant FindingsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const ConfigCheck::Finding &f = m_findings.at(index.row());
    const bool error = f.severity == ConfigCheck::Severity::Error;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Line:
            return f.line;
        case Severity:
            return ConfigCheck::severityText(f.severity);
        case Text:
            return f.text;
        case File:
            // Only the base name fits the column; the tooltip carries the full path before the
            // text.
            return f.file.isEmpty() ? QString() : QFileInfo(f.file).fileName();
        }
        break;
    case Qt::ToolTipRole:
        return f.file.isEmpty() ? f.text : f.file + QStringLiteral(": ") + f.text;
    case Qt::ForegroundRole:
        // Only the severity cell of an error is tinted; warnings and other columns keep the view's
        // colour.
        if (index.column() == Severity && error)
            return QBrush(QColor(190, 20, 20));
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == Line)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return {};
}

QVariant FindingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Line:
        return QStringLiteral("Строка");
    case Severity:
        return QStringLiteral("Важность");
    case Text:
        return QStringLiteral("Описание");
    case File:
        return QStringLiteral("Файл");
    }
    return {};
}
