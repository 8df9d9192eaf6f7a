#pragma once

#include <QString>

class QWidget;

// Tells the user, in a box over the main window, that the history of an
// exchange is not being kept and why: once per run and exchange (the writes
// themselves go on). The box comes on the window's thread, after the write.
namespace HistoryNotice {

void install(QWidget *mainWindow);
// The box's text for a reason.
QString text(const QString &reason);

} // namespace HistoryNotice
