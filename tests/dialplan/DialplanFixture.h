#pragma once

#include <QByteArray>

class Tfrm;

namespace DialplanFixture {

// Starts the window in the current folder on the given dialplan (and the
// standard settings and base), showing the contexts tab.
bool startOn(Tfrm &frm, const QByteArray &extensions);

} // namespace DialplanFixture
