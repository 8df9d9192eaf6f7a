#pragma once

#include <QStringList>

namespace CliApp {

// Runs vestaro-cli with its arguments (program name first); returns the exit code.
int run(const QStringList &arguments);

} // namespace CliApp
