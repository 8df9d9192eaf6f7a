#pragma once

#include <QDialog>

// Base of the program's dialogs: created once at start, hidden until needed,
// shown modally, fixed size, centred over the main window, only a close box.
class ShellDialog : public QDialog
{
    Q_OBJECT
public:
    ShellDialog(const char *name, const QString &caption, QWidget *parent);
};
