#pragma once

#include <QDialog>

#include <memory>

class ChangesModel;
class HistoryRepo;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class Shell;

// "История изменений": the changes of the exchange's data files, newest
// first, the selected one as a coloured unified diff, and its undo.
class HistoryDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HistoryDialog(Shell *shell);
    ~HistoryDialog() override;

    // Opens (modally, returning at once) on the history of the exchange that
    // holds the data file path.
    void showHistory(const QString &path);

    QLabel *Label1 = nullptr; // where the history is kept
    QTreeView *lvChanges = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *memDiff = nullptr;
    QPushButton *btnUndo = nullptr;
    QPushButton *btnClose = nullptr;

    // Diffs longer than this many lines are cut (the whole one: vestaro-cli history show).
    static constexpr int kShownDiffLines = 5000;

private:
    void reload();
    void showSelected();
    void btnUndoClick();

    Shell *m_shell;
    QString m_path;
    std::unique_ptr<HistoryRepo> m_repo;
    ChangesModel *m_model;
};
