#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

// The program's pictures, drawn in one style: a rounded coloured tile with a
// white glyph. Drawn rather than loaded so that no button is ever blank,
// whatever icon theme the desktop has.
namespace Icons {

enum Id {
    AddNumber,
    DeleteNumber,
    Search,
    CheckBase,
    MassEdit,
    Filter,
    Export,
    Save,
    EditMode,
    GoToContext,
    FindPanel,
    AmiDisconnected,
    AmiConnected,
    CommandLine,
    Reload,
    Settings,
    Login,
    Ok,
    Cancel,
    Phone,
    Dialplan,
    Info,
    Config,
    Terminal,
    ConfigCheck,
    History,
    Migrate,
    // The program's own icon: the window's, the desktop entry's and the package's.
    App,
};

QIcon icon(Id id);
QPixmap pixmap(Id id, int size);
// Draws the icon into the square (0, 0, size, size) of any paint device; the
// installed icon files are made with it, so they match what the window shows.
void paint(QPainter &painter, Id id, qreal size);
// The banner of the logo panel.
QPixmap logo(int width, int height);

} // namespace Icons
