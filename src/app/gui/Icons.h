#pragma once

#include <QIcon>
#include <QPixmap>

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
};

QIcon icon(Id id);
QPixmap pixmap(Id id, int size);
// The banner of the logo panel.
QPixmap logo(int width, int height);

} // namespace Icons
