#pragma once

#include "app/DisplayText.h"
#include "peers/CheckReport.h"
#include "peers/PeerCheck.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// The result rows of the base check: number, errors, empties, state. A row's
// tooltip shows what the check changed in the number's lines. A failure row
// (the repaired base could not be written) carries its text in the first
// column and stays last whatever the rows are sorted by; so does a finding
// about the file as a whole (pjsip.conf: two objects of one name and type). The rows are the
// check's own flat result: nothing is made for a row until it is shown.
class CheckRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Errors, Empties, State, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    void setCheck(std::shared_ptr<const PeerBase::CheckReport> check, DisplayText::Encoding encoding);
    // The repaired base could not be written: repaired rows say "Не сохранено".
    void markUnsaved();
    // Returns the row of the failure.
    int addFailure(const QString &text);
    void clear();
    // What the check changed in the row's number ("Было:", "Стало:"), or the failure text.
    QString details(int row) const;
    bool isFailure(int row) const { return row >= checkRows() && row < rowCount(); }
    // "Проверено номеров: ..., исправлено: ..., в норме: ..."; empty without rows.
    QString summary() const;

    // Numbers in numeric order where both are digits, counts as numbers, the
    // state repaired or not; equal rows keep the list's order. A column
    // outside the table leaves the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int checkRows() const { return m_check ? int(m_check->rowCount()) : 0; }
    // The check's row shown at row (the check's order until sorted).
    qsizetype checkRow(int row) const;

    std::shared_ptr<const PeerBase::CheckReport> m_check;
    std::vector<qsizetype> m_order; // shown row -> check row; empty: the check's order
    QStringList m_failures; // after the rows: the file's findings, then a failed write
    DisplayText::Encoding m_encoding = DisplayText::Encoding::Utf8;
    bool m_saved = true;
};
