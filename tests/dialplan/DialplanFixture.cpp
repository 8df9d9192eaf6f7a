/*
 * Writes the standard settings and base with the given dialplan into the current folder, starts
 * the window on them and opens its contexts tab, returning false if the start fails.
 */
#include "DialplanFixture.h"

#include "app/gui/Tfrm.h"
#include "support/MainWindowFixture.h"

#include <QTabWidget>

namespace DialplanFixture {

bool startOn(Tfrm &frm, const QByteArray &extensions)
{
    TestFiles::write(QStringLiteral("Vestaro.conf"), Fixture::localSettings());
    TestFiles::write(QStringLiteral("sip.conf"), Fixture::sipConf());
    TestFiles::write(QStringLiteral("extensions.conf"), extensions);
    if (!Fixture::start(frm))
        return false;
    frm.PGcontrol->setCurrentIndex(Tfrm::TabContexts);
    return true;
}

} // namespace DialplanFixture
