#pragma once

#include <QString>

namespace CliHelp {

QString overall();
// The help of one command; empty for a name that is no command.
QString command(const QString &name);
QString version();

} // namespace CliHelp
