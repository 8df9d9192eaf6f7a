#pragma once

#include <QByteArray>
#include <QString>

// Questions on the controlling terminal (/dev/tty), not on standard input and
// output, which a script may have redirected.
namespace Terminal {

// Writes the prompt and reads one line; with echo false the typed characters
// are not shown, and the terminal's settings come back even when the program
// is interrupted meanwhile. False with *error when there is no terminal or
// nothing was read.
bool ask(const QString &prompt, bool echo, QByteArray *answer, QString *error);

} // namespace Terminal
