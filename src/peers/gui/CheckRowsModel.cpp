/*
 * Presents a shared check report as a sortable four-column table, followed by rows of plain text
 * for the file's findings and for failed writes. Shown rows below checkRows() map to report rows
 * through m_order, which sort fills and setCheck empties, so the report itself is never reordered;
 * data, details and the persistent-index remap all go through checkRow. Text rows come from
 * m_failures and always follow the report rows, since sort permutes only m_order and addFailure
 * inserts at the end. m_saved, set by each setCheck and cleared by markUnsaved, is passed on to
 * the report's state texts.
 */
#include "peers/gui/CheckRowsModel.h"

#include <algorithm>
#include <numeric>

namespace {

bool isDigits(QByteArrayView text)
{
    // An empty name is not digits, so it sorts among the other names.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numbers by value (any length), other names by their bytes, after the numbers.
bool numberLess(QByteArrayView a, QByteArrayView b)
{
    const bool da = isDigits(a);
    const bool db = isDigits(b);
    // A name of digits comes before any other name.
    if (da != db)
        return da;
    if (!da)
        return a < b;
    // Leading zeros aside, a longer number is the greater one.
    qsizetype za = 0;
    // The last character is never skipped, so "000" becomes "0" rather than empty.
    while (za + 1 < a.size() && a[za] == '0')
        ++za;
    qsizetype zb = 0;
    while (zb + 1 < b.size() && b[zb] == '0')
        ++zb;
    const QByteArrayView sa = a.sliced(za);
    const QByteArrayView sb = b.sliced(zb);
    // For example "007" against "10": "7" and "10", one digit against two, so "007" is the lesser.
    if (sa.size() != sb.size())
        return sa.size() < sb.size();
    // Digit strings of equal length compare bytewise exactly as their values do.
    return sa < sb;
}

} // namespace

void CheckRowsModel::setCheck(std::shared_ptr<const PeerBase::CheckReport> check, DisplayText::Encoding encoding)
{
    beginResetModel();
    m_check = std::move(check);
    // A new report can have fewer rows, so an old order could point past them.
    m_order.clear();
    // What is wrong with the file as a whole has rows of its own after the numbers'.
    m_failures = m_check ? m_check->fileFindings() : QStringList();
    m_encoding = encoding;
    m_saved = true;
    endResetModel();
}

void CheckRowsModel::markUnsaved()
{
    m_saved = false;
    // Only the State cells change, and text rows have no state.
    if (checkRows() > 0)
        emit dataChanged(index(0, State), index(checkRows() - 1, State));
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

qsizetype CheckRowsModel::checkRow(int row) const
{
    return m_order.empty() ? row : m_order[size_t(row)];
}

QString CheckRowsModel::details(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // Text rows index m_failures by their distance past the report rows.
    if (row >= checkRows())
        return m_failures[row - checkRows()];
    return m_check->details(checkRow(row), m_encoding);
}

QString CheckRowsModel::summary() const
{
    if (checkRows() == 0)
        return {};
    qsizetype repaired = 0;
    // Counted over the report in its own order, so sorting does not change the summary.
    for (qsizetype r = 0; r < m_check->rowCount(); ++r)
        repaired += m_check->repaired(r) ? 1 : 0;
    return PeerBase::checkSummaryText(m_check->rowCount(), repaired, m_saved);
}

void CheckRowsModel::sort(int column, Qt::SortOrder order)
{
    // Text rows never enter the sorted order; they keep their places after the report rows.
    if (column < 0 || column >= ColumnCount || checkRows() < 2)
        return;
    const auto less = [this, column](qsizetype a, qsizetype b) {
        const PeerBase::CheckReport &c = *m_check;
        switch (column) {
        case Number:
            return numberLess(c.number(a), c.number(b));
        case Errors:
            return c.errorCount(a) < c.errorCount(b);
        case Empties:
            return c.emptyCount(a) < c.emptyCount(b);
        default:
            return c.repaired(a) < c.repaired(b);
        }
    };
    // The rows themselves stay where the check put them; the model shows them
    // through an order of its own.
    std::vector<qsizetype> sorted(static_cast<size_t>(checkRows()));
    std::iota(sorted.begin(), sorted.end(), 0);
    // Descending swaps the arguments rather than reversing the result, so equal rows keep the
    // report's order in both directions.
    std::stable_sort(sorted.begin(), sorted.end(), [&](qsizetype a, qsizetype b) {
        return order == Qt::AscendingOrder ? less(a, b) : less(b, a);
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Where each check row is shown now, for the selection and the current row.
    std::vector<int> shownAt(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        shownAt[size_t(sorted[i])] = int(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before) {
        // checkRow still reads the old m_order here, which is why m_order is replaced only after
        // this loop. For example, with old order [2, 0, 1] a selection at row 0 is report row 2;
        // sorted to [0, 1, 2], shownAt[2] is 2, so the selection moves to row 2.
        const int row = index.row() < checkRows() ? shownAt[size_t(checkRow(index.row()))] : index.row();
        after.append(this->index(row, index.column()));
    }
    m_order = std::move(sorted);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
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
        // An empty text gives no tooltip rather than an empty one.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (role != Qt::DisplayRole)
        return {};
    if (row >= checkRows())
        return index.column() == Number ? QVariant(m_failures[row - checkRows()]) : QVariant();
    const qsizetype r = checkRow(row);
    switch (index.column()) {
    case Number:
        return QString::fromLatin1(m_check->number(r));
    case Errors:
        return QString::number(m_check->errorCount(r));
    case Empties:
        return QString::number(m_check->emptyCount(r));
    case State:
        return m_check->stateText(r, m_saved);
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
    // The titles follow Column's order; a section past them gets an empty string.
    return titles.value(section);
}
