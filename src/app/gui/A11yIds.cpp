#include "app/gui/A11yIds.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>
#include <QWidget>

bool A11yIds::installIfRequested(QObject *application)
{
    if (qEnvironmentVariable("VESTARO_A11Y_IDS") != QLatin1String("1"))
        return false;
    application->installEventFilter(new A11yIds(application));
    return true;
}

bool A11yIds::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        QString id = widget->objectName();
        if (id.isEmpty()) {
            if (auto *button = qobject_cast<QToolButton *>(widget); button && button->defaultAction())
                id = button->defaultAction()->objectName();
        }
        if (!id.isEmpty() && widget->accessibleDescription().isEmpty())
            widget->setAccessibleDescription(id);
    }
    return QObject::eventFilter(watched, event);
}
