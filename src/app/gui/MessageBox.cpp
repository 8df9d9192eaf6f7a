#include "app/gui/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
MessageBox::Handler &handler()
{
    static MessageBox::Handler h;
    return h;
}
} // namespace

void MessageBox::setHandler(Handler h)
{
    handler() = std::move(h);
}

void MessageBox::warning(QWidget *parent, const QString &text)
{
    show(parent, Warning, text);
}

void MessageBox::error(QWidget *parent, const QString &text)
{
    show(parent, Error, text);
}

void MessageBox::information(QWidget *parent, const QString &text)
{
    show(parent, Information, text);
}

bool MessageBox::confirm(QWidget *parent, const QString &text)
{
    return show(parent, Confirmation, text) == Yes;
}

MessageBox::Answer MessageBox::show(QWidget *parent, Kind kind, const QString &text)
{
    if (handler())
        return handler()(kind, text);

    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setText(text);
    switch (kind) {
    case Warning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("Внимание"));
        break;
    case Error:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(QStringLiteral("Ошибка"));
        break;
    case Information:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QStringLiteral("Информация"));
        break;
    case Confirmation:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("Подтверждение"));
        break;
    }

    if (kind != Confirmation) {
        QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        ok->setObjectName(QStringLiteral("OK"));
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return Ok;
    }

    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    yes->setObjectName(QStringLiteral("Yes"));
    no->setObjectName(QStringLiteral("No"));
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? Yes : No;
}
