#include "peers/gui/RunLog.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>

#include <algorithm>

class RunLog::Model : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    QStringList lines;
    QString longest; // by length: sets the width every row is given
    QSize rowSize;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(lines.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= lines.size())
            return {};
        if (role == Qt::DisplayRole)
            return lines[index.row()];
        if (role == Qt::SizeHintRole)
            return rowSize;
        return {};
    }

    // The row size is taken once for all rows: a new one needs a new layout.
    void append(const QStringList &more, const QSize &size)
    {
        if (size != rowSize) {
            beginResetModel();
            rowSize = size;
            lines.append(more);
            endResetModel();
            return;
        }
        const int first = int(lines.size());
        beginInsertRows({}, first, first + int(more.size()) - 1);
        lines.append(more);
        endInsertRows();
    }

    void reset()
    {
        beginResetModel();
        lines.clear();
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

void RunLog::appendLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    const auto longest = std::max_element(lines.begin(), lines.end(),
                                          [](const QString &a, const QString &b) { return a.size() < b.size(); });
    QSize size = m_model->rowSize;
    if (longest->size() > m_model->longest.size() || m_model->lines.isEmpty()) {
        m_model->longest = *longest;
        const QFontMetrics metrics(font());
        size = QSize(metrics.horizontalAdvance(m_model->longest) + 2 * metrics.averageCharWidth(),
                     metrics.height() + 2);
    }
    m_model->append(lines, size);
    scrollToBottom();
}

void RunLog::clear()
{
    m_model->reset();
}

const QStringList &RunLog::lines() const
{
    return m_model->lines;
}

QString RunLog::toPlainText() const
{
    return m_model->lines.join(QLatin1Char('\n'));
}

void RunLog::copySelection()
{
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList text;
    text.reserve(rows.size());
    for (const QModelIndex &index : rows)
        text.append(m_model->lines[index.row()]);
    QApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
}
