/*
 * Builds the small Qt pieces the windows share: a style that forces '*' as the password mask,
 * base-colour setters and readers for fields, a captioned line edit, tool bars with fixed-size
 * picture buttons and separators, and the blue side strip. Each builder sets an object name from
 * the given Latin-1 name so controls can be found by name, and parents what it creates to the
 * given widget or bar, which then owns it.
 */
#include "app/gui/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QVBoxLayout>

namespace {

// Passes every style hint to the base style except the password character, so the mask stays '*'
// whatever the desktop style would draw.
class AsteriskMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

namespace Widgets {

void setPasswordEcho(QLineEdit *field)
{
    field->setEchoMode(QLineEdit::Password);
    // QWidget::setStyle does not take ownership of the style, so parenting it to the field is what
    // deletes it with the field.
    auto *style = new AsteriskMaskStyle;
    style->setParent(field);
    field->setStyle(style);
}

void setFieldColor(QWidget *field, const QColor &color)
{
    // Active and inactive only: a disabled field keeps the style's disabled look.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Active, QPalette::Base, color);
    palette.setColor(QPalette::Inactive, QPalette::Base, color);
    field->setPalette(palette);
}

// Reads the active-group Base colour, the one setFieldColor writes together with the inactive one.
QColor fieldColor(const QWidget *field)
{
    return field->palette().color(QPalette::Active, QPalette::Base);
}

} // namespace Widgets

LabeledEdit::LabeledEdit(const char *name, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(caption, this))
    , m_edit(new QLineEdit(this))
{
    // For name "x" the three objects are xBox, x and xLabel.
    setObjectName(QString::fromLatin1(name) + QStringLiteral("Box"));
    m_edit->setObjectName(QString::fromLatin1(name));
    m_label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    // The buddy lets a mnemonic in the caption move focus to the edit.
    m_label->setBuddy(m_edit);
    m_edit->setAccessibleName(caption.trimmed());
    Widgets::setFieldColor(m_edit, Qt::white);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
}

#include <QAction>
#include <QFrame>
#include <QLayout>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

namespace Widgets {

QToolButton *addToolButton(QToolBar *bar, const char *name, const QIcon &icon, const QString &hint,
                           const QString &accessibleName, bool checkable)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(icon);
    // A 32 x 32 icon in a 35 x 35 button leaves 3 pixels for the raised frame.
    button->setIconSize(QSize(32, 32));
    button->setFixedSize(35, 35);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    button->setToolTip(hint);
    // With no separate accessible name the tooltip is what a screen reader says; with both empty
    // the button has no name.
    button->setAccessibleName(accessibleName.isEmpty() ? hint : accessibleName);
    bar->addWidget(button);
    return button;
}

void addSeparator(QToolBar *bar, const char *name)
{
    QAction *separator = bar->addSeparator();
    separator->setObjectName(QString::fromLatin1(name));
}

QToolBar *makeToolBar(const char *name, QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setIconSize(QSize(32, 32));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->layout()->setSpacing(1);
    return bar;
}

} // namespace Widgets

namespace Widgets {

QFrame *makeSideStrip(const char *name, const char *pictureName, const QPixmap &picture, QWidget *parent)
{
    auto *strip = named(new QFrame(parent), name);
    // The Window colour only shows because auto-fill is on; the stretch below the picture keeps it
    // at the top as the strip grows.
    strip->setFixedWidth(65);
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, QColor(83, 83, 255));
    strip->setPalette(palette);
    auto *image = named(new QLabel(strip), pictureName);
    image->setPixmap(picture);
    auto *layout = new QVBoxLayout(strip);
    layout->addWidget(image, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addStretch();
    return strip;
}

} // namespace Widgets
