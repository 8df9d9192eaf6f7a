/*
 * Adds an application-wide event filter, only when VESTARO_A11Y_IDS is exactly "1". The filter
 * copies each widget's object name into its accessible description when the widget is polished.
 */
#include "app/gui/A11yIds.h"

#include <QAction>
#include <QEvent>
#include <QToolButton>
#include <QWidget>

bool A11yIds::isRequested()
{
    return qEnvironmentVariable("VESTARO_A11Y_IDS") == QLatin1String("1");
}

bool A11yIds::installIfRequested(QObject *application)
{
    if (!isRequested())
        return false;
    // The filter is parented to the application, which owns and deletes it.
    application->installEventFilter(new A11yIds(application));
    return true;
}

bool A11yIds::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        QString id = widget->objectName();
        if (id.isEmpty()) {
            // A tool button built from an action may have no name of its own, so the action's
            // object name is used.
            if (auto *button = qobject_cast<QToolButton *>(widget); button && button->defaultAction())
                id = button->defaultAction()->objectName();
        }
        // The object name replaces any description the widget set itself.
        if (!id.isEmpty())
            widget->setAccessibleDescription(id);
    }
    // The base implementation returns false, so every event still reaches its widget.
    return QObject::eventFilter(watched, event);
}
