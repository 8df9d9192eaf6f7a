#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

// Small building blocks shared by the windows.
namespace Widgets {

// Required fields left empty are painted light orange until their next change.
inline const QColor kMissingFieldColor(255, 157, 111);

void setFieldColor(QWidget *field, const QColor &color);
// A password field: what is typed shows as '*', whatever the desktop style draws.
void setPasswordEcho(QLineEdit *field);
QColor fieldColor(const QWidget *field);

// Every control carries its name, so tests and automation tools find it.
template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace Widgets

// A line edit with its caption above it. The edit carries the given object
// name; the caption is "<name>Label".
class LabeledEdit : public QWidget
{
    Q_OBJECT
public:
    LabeledEdit(const char *name, const QString &caption, QWidget *parent);

    QLineEdit *edit() const { return m_edit; }
    QLabel *label() const { return m_label; }

private:
    QLabel *m_label;
    QLineEdit *m_edit;
};

class QFrame;
class QPixmap;
class QToolBar;
class QToolButton;

namespace Widgets {

// A 32 x 32 picture button on a tool bar. The hint is the tooltip (empty where
// the button has none); the accessible name is what a screen reader says.
QToolButton *addToolButton(QToolBar *bar, const char *name, const QIcon &icon, const QString &hint,
                           const QString &accessibleName, bool checkable = false);
// A separator on a tool bar, named like the other tool bar items.
void addSeparator(QToolBar *bar, const char *name);
QToolBar *makeToolBar(const char *name, QWidget *parent);
// The blue strip at the left of a tab, with a 48 x 48 picture at its top.
QFrame *makeSideStrip(const char *name, const char *pictureName, const QPixmap &picture, QWidget *parent);

} // namespace Widgets
