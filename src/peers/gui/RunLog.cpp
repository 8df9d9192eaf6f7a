/*
 * A list view for long logs whose model keeps its rows as parts: either stored string lists or a
 * function that makes line i on demand. Each append measures text through rowSizeWith, and the
 * model gives that one size to every row, so a wider line resets the whole model while other
 * appends just insert rows. A row is found by binary search over the parts' first rows. Copy and
 * select-all are actions on the view's context menu and keyboard shortcuts.
 */
#include "peers/gui/RunLog.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>

#include <algorithm>
#include <vector>

class RunLog::Model : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // A stretch of rows: plain lines, or lines made on demand.
    struct Part {
        // Parts are only ever appended at total, so first rises strictly from part to part; line()
        // relies on that order for its binary search.
        qsizetype first = 0; // its first row
        qsizetype count = 0;
        QStringList lines;
        LineMaker make;
    };
    std::vector<Part> parts;
    qsizetype total = 0;
    QString longest; // by length: sets the width every row is given
    QSize rowSize;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(total); }

    QString line(qsizetype row) const
    {
        // Finds the first part starting after row; the part before it holds the row. Example:
        // parts starting at 0 (5 rows) and 5 (3 rows), row 6: no part starts after 6, so after is
        // end, the part at 5 is taken and i is 1. The row must lie in 0..total-1.
        const auto after = std::upper_bound(parts.begin(), parts.end(), row,
                                            [](qsizetype r, const Part &p) { return r < p.first; });
        const Part &part = *(after - 1);
        const qsizetype i = row - part.first;
        return part.make ? part.make(i) : part.lines[i];
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows past total are refused, so line() never searches beyond the last part.
        if (!index.isValid() || index.row() >= total)
            return {};
        if (role == Qt::DisplayRole)
            return line(index.row());
        if (role == Qt::SizeHintRole)
            return rowSize;
        return {};
    }

    // The row size is taken once for all rows: a new one needs a new layout.
    void append(Part part, const QSize &size)
    {
        // The caller's first is ignored; the part always begins where the rows end so far.
        part.first = total;
        const qsizetype count = part.count;
        // The first append always resets, because rowSize starts as an invalid QSize.
        const bool reset = size != rowSize;
        if (reset)
            beginResetModel();
        else
            beginInsertRows({}, int(total), int(total + count - 1));
        rowSize = size;
        // Plain lines follow plain lines in the same part.
        if (!part.make && !parts.empty() && !parts.back().make) {
            parts.back().lines.append(part.lines);
            parts.back().count += count;
        } else {
            parts.push_back(std::move(part));
        }
        total += count;
        if (reset)
            endResetModel();
        else
            endInsertRows();
    }

    void reset()
    {
        beginResetModel();
        parts.clear();
        total = 0;
        longest.clear();
        rowSize = QSize();
        endResetModel();
    }
};

RunLog::RunLog(QWidget *parent)
    : QListView(parent)
    , m_model(new Model(this))
{
    setModel(m_model);
    // Every row as high as a line of text and as wide as the longest line.
    setUniformItemSizes(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_copy = new QAction(QStringLiteral("Копировать"), this);
    m_copy->setShortcut(QKeySequence::Copy);
    // With WidgetShortcut, Ctrl+C and select-all act only while the log itself has focus.
    m_copy->setShortcutContext(Qt::WidgetShortcut);
    connect(m_copy, &QAction::triggered, this, [this] { copySelection(); });
    m_selectAll = new QAction(QStringLiteral("Выделить всё"), this);
    m_selectAll->setShortcut(QKeySequence::SelectAll);
    m_selectAll->setShortcutContext(Qt::WidgetShortcut);
    connect(m_selectAll, &QAction::triggered, this, [this] { selectAll(); });
    addAction(m_copy);
    addAction(m_selectAll);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

QSize RunLog::rowSizeWith(const QString &text)
{
    // Text no longer than the longest so far keeps the current size. An empty log always measures,
    // so the first text sets the width even if it is shorter than a line left over before a clear.
    if (text.size() <= m_model->longest.size() && m_model->total != 0)
        return m_model->rowSize;
    m_model->longest = text;
    const QFontMetrics metrics(font());
    // Two average character widths of margin, and two pixels more than the font's line height.
    return QSize(metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth(), metrics.height() + 2);
}

void RunLog::appendLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    // Only the batch's longest line is measured; max_element takes the first of any equally long
    // lines.
    const QSize size = rowSizeWith(*std::max_element(
        lines.begin(), lines.end(), [](const QString &a, const QString &b) { return a.size() < b.size(); }));
    m_model->append({0, lines.size(), lines, {}}, size);
    scrollToBottom();
}

void RunLog::appendMade(qsizetype count, LineMaker make, qsizetype longest)
{
    if (count <= 0)
        return;
    // One line is made early only to measure its width; every other line waits until it is shown
    // or copied.
    const QSize size = rowSizeWith(make(longest));
    m_model->append({0, count, {}, std::move(make)}, size);
    scrollToBottom();
}

void RunLog::clear()
{
    m_model->reset();
}

int RunLog::lineCount() const
{
    return int(m_model->total);
}

QString RunLog::line(int row) const
{
    return row >= 0 && row < m_model->total ? m_model->line(row) : QString();
}

QStringList RunLog::lines() const
{
    QStringList all;
    all.reserve(m_model->total);
    for (const Model::Part &part : m_model->parts) {
        if (!part.make) {
            all += part.lines;
            continue;
        }
        // Made parts call their maker once per row here, so this costs a line made for every row.
        for (qsizetype i = 0; i < part.count; ++i)
            all.append(part.make(i));
    }
    return all;
}

QString RunLog::toPlainText() const
{
    return lines().join(QLatin1Char('\n'));
}

void RunLog::copySelection()
{
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // selectedRows follows the order of selection, not of rows; sorting keeps the clipboard in log
    // order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList text;
    text.reserve(rows.size());
    for (const QModelIndex &index : rows)
        text.append(m_model->line(index.row()));
    QApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
}
