#include "history/gui/HistoryNotice.h"

#include "app/DataWrite.h"
#include "app/gui/MessageBox.h"

#include <QPointer>
#include <QWidget>

namespace HistoryNotice {

QString text(const QString &reason)
{
    return QStringLiteral("История изменений не ведётся: %1.\nФайлы записываются как обычно, но их изменения не "
                          "сохраняются в истории.")
        .arg(reason);
}

void install(QWidget *mainWindow)
{
    const QPointer<QWidget> window(mainWindow);
    DataWrite::setHistoryListener([window](const QString &reason) {
        if (!window)
            return;
        // The write may run on a worker thread; the box belongs to the window's.
        QMetaObject::invokeMethod(
            window.data(), [window, reason] { MessageBox::warning(window.data(), text(reason)); },
            Qt::QueuedConnection);
    });
}

} // namespace HistoryNotice
