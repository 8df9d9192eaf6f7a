#include "app/gui/A11yIds.h"
#include "app/gui/Tfrm.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vestaro"));
    QApplication::setApplicationVersion(QStringLiteral(VESTARO_VERSION));

    // Qt's own texts (file dialogs, context menus) in Russian, like the rest.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    A11yIds::installIfRequested(&app);

    Tfrm frm;
    frm.show();
    return QApplication::exec();
}
