/*
 * Routes every message and question through one private show(). A process-wide handler, when set,
 * answers in place of a real QMessageBox. Otherwise show() builds a box whose title and icon
 * follow the kind, with buttons chosen by kind. Question boxes map the pressed button back to
 * Choice0 plus its index, and ask() turns that into a plain index. Confirmation maps the result to
 * Yes or No.
 */
#include "app/gui/MessageBox.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
// A function-local static, created on first use and shared by every call. It is empty until
// setHandler stores one.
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

bool MessageBox::confirm(QWidget *parent, const QString &text, bool defaultNo)
{
    return show(parent, Confirmation, text, {}, 0, defaultNo) == Yes;
}

int MessageBox::ask(QWidget *parent, const QString &text, const QStringList &buttons, int escapeIndex)
{
    Q_ASSERT(!buttons.isEmpty() && buttons.size() <= 3);
    // show() returns Choice0 plus the index, so subtracting Choice0 gives the index back. An
    // answer outside the buttons becomes escapeIndex: a handler returning Yes (1) gives 1 − 3 =
    // −2.
    const int index = show(parent, Question, text, buttons, escapeIndex) - Choice0;
    return index >= 0 && index < buttons.size() ? index : escapeIndex;
}

MessageBox::Answer MessageBox::show(QWidget *parent, Kind kind, const QString &text, const QStringList &buttons,
                                    int escapeIndex, bool defaultNo)
{
    // The handler receives only the kind and text. The buttons, escapeIndex and defaultNo are not
    // passed to it.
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
    case Question:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("Подтверждение"));
        break;
    }

    if (kind == Question) {
        QList<QPushButton *> pushButtons;
        for (int i = 0; i < buttons.size(); ++i) {
            // Only the escape button takes RejectRole. Every other button is AcceptRole.
            QPushButton *b = box.addButton(buttons.at(i), i == escapeIndex ? QMessageBox::RejectRole
                                                                           : QMessageBox::AcceptRole);
            b->setObjectName(QStringLiteral("Choice%1").arg(i));
            pushButtons.append(b);
        }
        box.setDefaultButton(pushButtons.first());
        // value() yields null when escapeIndex is outside the list, so no button is set for Escape
        // in that case.
        box.setEscapeButton(pushButtons.value(escapeIndex));
        box.exec();
        // A closed box with no clicked button, or one not in the list, gives index −1 and
        // therefore the escape choice.
        const int index = int(pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
        return Answer(Choice0 + (index < 0 ? escapeIndex : index));
    }

    // Warning, Error and Information have one OK button, which is both the default and the escape
    // button. The answer is always Ok.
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
    box.setDefaultButton(defaultNo ? no : yes);
    box.setEscapeButton(no);
    box.exec();
    // Escape, the close box and "Нет" all read as No. Only a click on "Да" gives Yes.
    return box.clickedButton() == yes ? Yes : No;
}
