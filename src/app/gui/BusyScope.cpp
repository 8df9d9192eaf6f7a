#include "app/gui/BusyScope.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// Holds the user's input off the windows that were open when the work began.
class Gate : public QObject
{
public:
    static Gate &instance()
    {
        static Gate gate;
        return gate;
    }

    void enter()
    {
        if (m_depth++ > 0)
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                m_held.append(w);
        }
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }

    void leave()
    {
        if (--m_depth > 0)
            return;
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        m_held.clear();
        if (!m_closes.isEmpty() || !m_idleWork.isEmpty())
            QTimer::singleShot(0, qApp, [this] { runDeferred(); }); // from the event loop, not from here
    }

    bool busy() const { return m_depth > 0; }

    void defer(QObject *context, std::function<void()> fn) { m_idleWork.append({context, std::move(fn)}); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close && event->spontaneous() && isHeld(watched)) {
            QPointer<QWidget> window(static_cast<QWidget *>(watched));
            if (!m_closes.contains(window))
                m_closes.append(window);
            event->ignore();
            return true;
        }
        if (isUserInput(type) && isHeld(watched)) {
            if (type == QEvent::ShortcutOverride)
                event->accept(); // keeps the key's shortcut from firing
            return true;
        }
        return false;
    }

private:
    bool isHeld(QObject *watched) const
    {
        if (!watched->isWidgetType())
            return false;
        const QWidget *window = static_cast<QWidget *>(watched)->window();
        for (const QPointer<QWidget> &w : m_held) {
            if (w == window)
                return true;
        }
        return false;
    }

    void runDeferred()
    {
        if (busy())
            return; // new work began meanwhile; its end runs them
        for (const auto &[context, fn] : std::exchange(m_idleWork, {})) {
            if (context)
                fn();
        }
        for (const QPointer<QWidget> &w : std::exchange(m_closes, {})) {
            if (w && w->isVisible())
                w->close();
        }
    }

    int m_depth = 0;
    QList<QPointer<QWidget>> m_held;
    QList<QPointer<QWidget>> m_closes;
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_idleWork;
};

} // namespace

BusyScope::BusyScope()
{
    Gate::instance().enter();
}

BusyScope::~BusyScope()
{
    Gate::instance().leave();
}

bool BusyScope::isBusy()
{
    return Gate::instance().busy();
}

void BusyScope::whenIdle(QObject *context, std::function<void()> fn)
{
    if (isBusy())
        Gate::instance().defer(context, std::move(fn));
    else
        fn();
}

void BusyScope::keepPainting()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void BusyScope::pause(int ms)
{
    const BusyScope busy;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
