#pragma once

#include <QObject>

#include <functional>

// While a BusyScope lives the program is waiting for a long call (a server's
// answer, a pass over the whole base). The windows keep painting, but:
// - the windows that were open when the wait began take no input (mouse,
//   keys, wheel); windows the call itself opens, such as a message box, work;
// - work handed to whenIdle, such as a timer's tick, waits until the call ends;
// - closing one of those windows waits until the call ends, then happens.
// Scopes nest; the outermost one decides. Everything runs on the window thread.
class BusyScope
{
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

    static bool isBusy();
    // Runs fn at once when nothing waits, else once the last scope has ended
    // (dropped if context is gone by then).
    static void whenIdle(QObject *context, std::function<void()> fn);
    // Lets the windows paint during a long computation; call it now and then.
    static void keepPainting();
    // Waits ms milliseconds with the windows painting and taking no input.
    static void pause(int ms);
};
