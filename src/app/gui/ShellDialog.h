#pragma once

#include <QDialog>

// Base of the program's dialogs: created once at start, hidden until needed,
// shown modally, fixed size, centred over the main window, only a close box.
class ShellDialog : public QDialog
{
    Q_OBJECT
public:
    ShellDialog(const char *name, const QString &caption, QWidget *parent);

    // Shows the dialog modally and returns at once; what follows its closing
    // is done by its own handlers.
    void showModal();
    // Closes the dialog through its close query, which runs also when the
    // dialog is hidden already.
    void closeChecked();

protected:
    // Asked whenever the dialog is about to close (close box, Escape, a button
    // or the program): false keeps it open.
    virtual bool closeQuery() { return true; }
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool m_closing = false;
};
