#pragma once

class QMenu;
class QWidget;
class QsciScintilla;

// The right-click menu of a source editor in Russian. The editor's own menu
// is English (its translations have no Russian); this one has the same
// actions, enabled by the same rules.
namespace EditorMenu {

// A new menu for the editor's current state; the caller owns it.
QMenu *create(QsciScintilla *editor, QWidget *parent);

// Shows that menu in place of the editor's own, for the mouse and for the
// menu key.
void install(QsciScintilla *editor);

} // namespace EditorMenu
