#pragma once

#include "app/DataWrite.h"

class QWidget;
class Shell;

// What the window says after a write of a data file that the check refused.
namespace WriteCheck {

// The box "Изменение не записано: файл стал бы недопустим для Asterisk" with
// the errors the write would have brought; true when the write was refused.
bool sayRefused(QWidget *parent, const DataWrite::Outcome &outcome);

// How the window's writes are checked from now on: in FTP mode the files
// #include names are on the exchange (not read, said once); the numbers'
// contexts are looked up in the dialplan at dialplanPath (none: not checked).
void useSettings(bool ftpMode, const QString &dialplanPath);

// The warnings a write of the file at path left, in the first panel of the
// status bar ("Новых предупреждений проверки: 1") until the panel shows the
// file again; without warnings the panel shows the file at once.
void showSummary(Shell *shell, const DataWrite::Outcome &outcome, const QString &path);

} // namespace WriteCheck
