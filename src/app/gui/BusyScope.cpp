/*
 * Counts nested BusyScope objects in one shared InputGate. The outermost constructor makes the
 * gate remember the visible top-level windows, filter the whole application's events and show a
 * busy cursor, and the matching destructor undoes all three. While filtering, the gate drops user
 * input to the remembered windows and records their window-system close requests. A zero-delay
 * timer after the outermost end runs the queued whenIdle work and then the recorded closes.
 */
#include "app/gui/BusyScope.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Mouse moves, hover and paint events are not listed, so they still reach held windows.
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

// Holds off the user's input to the windows that were open when the wait began.
class InputGate : public QObject
{
public:
    // Number of live BusyScope objects; the gate filters only while it is above zero.
    int depth = 0;
    QList<QPointer<QWidget>> held;
    QList<QPointer<QWidget>> closeRequests;
    QList<QPair<QPointer<QObject>, std::function<void()>>> idleWork;
    // Set while a flush is scheduled, so several ends before it runs schedule it only once.
    bool flushQueued = false;

    static InputGate &instance()
    {
        static InputGate gate;
        return gate;
    }

    void begin()
    {
        held.clear();
        // Windows opened after this point are not held and take input.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                held.append(w);
        }
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }

    void end()
    {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        held.clear();
        if (!flushQueued && (!closeRequests.isEmpty() || !idleWork.isEmpty())) {
            flushQueued = true;
            // From the event loop, not from inside the call that just ended.
            QTimer::singleShot(0, qApp, [this] { flush(); });
        }
    }

    void flush()
    {
        flushQueued = false;
        // The lists stay and the flag is already clear, so the newer scope's end schedules a fresh
        // flush.
        if (depth > 0)
            return; // another wait began meanwhile; its end flushes
        // The lists are taken out first, so work or closes queued while these run wait for a later
        // flush instead of changing the loops in progress.
        const auto work = std::exchange(idleWork, {});
        for (const auto &[context, fn] : work) {
            if (context)
                fn();
        }
        const auto closes = std::exchange(closeRequests, {});
        for (const QPointer<QWidget> &w : closes) {
            // A window deleted or already hidden meanwhile is skipped.
            if (w && w->isVisible())
                w->close();
        }
    }

    bool isHeld(QObject *watched) const
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        // A child widget counts by its top-level window; objects that are not widgets are never
        // held.
        QWidget *window = widget->window();
        for (const QPointer<QWidget> &w : held) {
            if (w == window)
                return true;
        }
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // Only spontaneous closes, those from the window system, are deferred; a close() called by
        // the program passes. Each window is recorded once however often the user asks.
        if (type == QEvent::Close && event->spontaneous() && isHeld(watched)) {
            auto *window = static_cast<QWidget *>(watched);
            if (!closeRequests.contains(window))
                closeRequests.append(window);
            event->ignore();
            return true;
        }
        if (isUserInput(type) && isHeld(watched)) {
            // An accepted override keeps a shortcut from firing for this key.
            if (type == QEvent::ShortcutOverride)
                event->accept();
            return true;
        }
        return false;
    }
};

} // namespace

BusyScope::BusyScope()
{
    InputGate &gate = InputGate::instance();
    // Only the outermost scope opens the gate, and only its end closes it.
    if (gate.depth++ == 0)
        gate.begin();
}

BusyScope::~BusyScope()
{
    InputGate &gate = InputGate::instance();
    if (--gate.depth == 0)
        gate.end();
}

bool BusyScope::isBusy()
{
    return InputGate::instance().depth > 0;
}

void BusyScope::whenIdle(QObject *context, std::function<void()> fn)
{
    // When idle, fn runs at once and context is not checked.
    if (!isBusy()) {
        fn();
        return;
    }
    InputGate::instance().idleWork.append({ context, std::move(fn) });
}

void BusyScope::keepPainting()
{
    // Handles at most 50 ms of pending events per call; held windows lose their input only while a
    // scope is live.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void BusyScope::pause(int ms)
{
    // The timer belongs to the loop, so it cannot fire after the loop is gone.
    const BusyScope busy;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
