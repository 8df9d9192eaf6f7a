#pragma once

#include <QObject>

#include <functional>

// While a BusyScope lives the program works on something long (a pass over
// the whole base, a server's answer) on the window thread. The windows keep
// painting, but:
// - the windows that were open when the work began take no input (mouse,
//   keys, wheel); windows the work itself opens, such as a message box, do;
// - closing one of those windows waits until the work ends, then happens;
// - work handed to whenIdle waits until the work ends.
// Scopes nest; the outermost one decides. Everything runs on the window thread.
class BusyScope
{
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

    static bool isBusy();
    // Runs fn at once when nothing is busy, else once the last scope has ended
    // (dropped if context is gone by then).
    static void whenIdle(QObject *context, std::function<void()> fn);
    // Lets the windows paint during a long computation; call it now and then.
    static void keepPainting();
    // Waits ms milliseconds with the windows painting and taking no input.
    static void pause(int ms);
};
