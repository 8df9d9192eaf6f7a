#include "app/gui/ShellDialog.h"

#include <QCloseEvent>
#include <QScopedValueRollback>

ShellDialog::ShellDialog(const char *name, const QString &caption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    setModal(true);
}

void ShellDialog::showModal()
{
    show();
    raise();
    activateWindow();
}

void ShellDialog::closeChecked()
{
    if (isVisible())
        close();
    else
        closeQuery();
}

void ShellDialog::closeEvent(QCloseEvent *event)
{
    if (!closeQuery()) {
        event->ignore();
        return;
    }
    const QScopedValueRollback<bool> closing(m_closing, true);
    QDialog::closeEvent(event);
    // A hidden dialog may be closed too; its close query has run.
    event->accept();
}

void ShellDialog::reject()
{
    // Escape and the dialog's own reject go through the close query as well.
    if (m_closing)
        QDialog::reject();
    else
        close();
}
