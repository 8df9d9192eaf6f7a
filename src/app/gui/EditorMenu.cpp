/*
 * Replaces a QScintilla editor's right-click menu with one built here. install parents a Filter to
 * the editor, so it lives as long as the editor does, and sets it on both the editor and its
 * viewport. On each context-menu event the filter builds a fresh menu, which deletes itself once
 * closed, and consumes the event so the editor's own menu never shows. Each action's enabled state
 * is read once, when the menu is built.
 */
#include "app/gui/EditorMenu.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

namespace EditorMenu {

namespace {

// Takes the context-menu events of an editor and its viewport.
class Filter : public QObject
{
public:
    explicit Filter(QsciScintilla *editor)
        : QObject(editor)
        , m_editor(editor)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return QObject::eventFilter(watched, event);
        // Built anew each time, so the enabled states match the editor at that moment.
        QMenu *menu = create(m_editor, m_editor);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }

private:
    QsciScintilla *m_editor;
};

template <typename Slot>
QAction *addAction(QMenu *menu, const char *name, const QString &text, QsciScintilla *editor,
                   QsciCommand::Command command, Slot slot, bool enabled)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    // The editor's own key for the command, shown beside the text.
    if (const QsciCommand *bound = editor->standardCommands()->find(command); bound && bound->key())
        action->setShortcut(QKeySequence(bound->key()));
    action->setEnabled(enabled);
    // With the editor as context, the connection ends when the editor is destroyed.
    QObject::connect(action, &QAction::triggered, editor, slot);
    return action;
}

} // namespace

QMenu *create(QsciScintilla *editor, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("EditorMenu"));
    // Read-only editors keep Copy and Select all but lose every action that changes text.
    const bool writable = !editor->isReadOnly();
    const bool selection = editor->hasSelectedText();

    addAction(menu, "EditorMenuUndo", QStringLiteral("Отменить"), editor, QsciCommand::Undo,
              [editor] { editor->undo(); }, writable && editor->isUndoAvailable());
    addAction(menu, "EditorMenuRedo", QStringLiteral("Повторить"), editor, QsciCommand::Redo,
              [editor] { editor->redo(); }, writable && editor->isRedoAvailable());
    menu->addSeparator();
    addAction(menu, "EditorMenuCut", QStringLiteral("Вырезать"), editor, QsciCommand::SelectionCut,
              [editor] { editor->cut(); }, writable && selection);
    addAction(menu, "EditorMenuCopy", QStringLiteral("Копировать"), editor, QsciCommand::SelectionCopy,
              [editor] { editor->copy(); }, selection);
    addAction(menu, "EditorMenuPaste", QStringLiteral("Вставить"), editor, QsciCommand::Paste,
              [editor] { editor->paste(); },
              writable && editor->SendScintilla(QsciScintillaBase::SCI_CANPASTE) != 0);
    addAction(menu, "EditorMenuDelete", QStringLiteral("Удалить"), editor, QsciCommand::Delete,
              [editor] { editor->removeSelectedText(); }, writable && selection);
    menu->addSeparator();
    addAction(menu, "EditorMenuSelectAll", QStringLiteral("Выделить всё"), editor, QsciCommand::SelectAll,
              [editor] { editor->selectAll(); }, editor->length() != 0);
    return menu;
}

void install(QsciScintilla *editor)
{
    auto *filter = new Filter(editor);
    editor->installEventFilter(filter);
    editor->viewport()->installEventFilter(filter);
}

} // namespace EditorMenu
