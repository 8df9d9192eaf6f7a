/*
 * Both dialogs first check one process-wide handler; when it is set, its answer is returned and
 * parent, directory, filter and suffix are ignored. Otherwise Qt's non-native dialogs are shown.
 */
#include "app/gui/FileDialog.h"

#include <QFileDialog>

namespace {
// A function-local static, empty until setHandler is called.
FileDialog::Handler &handler()
{
    static FileDialog::Handler h;
    return h;
}
} // namespace

void FileDialog::setHandler(Handler h)
{
    handler() = std::move(h);
}

QString FileDialog::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter)
{
    if (handler())
        return handler()(Open, caption);
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QString FileDialog::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter, const QString &defaultSuffix)
{
    if (handler())
        return handler()(Save, caption);
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // A cancelled dialog and one with no selection both give an empty string, the same answer a
    // test handler uses for cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
