/*
 * The dialog shown after the FTP connection was lost: it says where the data were saved and offers
 * four ways on. closeQuery turns the checked option into a member pointer in m_choice, and
 * closeEvent runs it only once the close was accepted, so the dialog is out of the way before the
 * choice shows its own boxes. Closing with no option checked asks for confirmation, then resets
 * the session and shows the login button.
 */
#include "ftp/gui/TfrmErrorFTP.h"

#include "app/AppState.h"
#include "app/gui/Icons.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "app/gui/Widgets.h"
#include "ftp/WorkingCopies.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using Widgets::named;

namespace {
QFrame *line(QWidget *parent, const char *name)
{
    auto *bevel = named(new QFrame(parent), name);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}
} // namespace

TfrmErrorFTP::TfrmErrorFTP(Shell *shell)
    : ShellDialog("frmErrorFTP", QStringLiteral("Ошибка соединения с FTP"), shell->mainWindow())
    , m_shell(shell)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    img = named(new QLabel(this), "img");
    img->setPixmap(Icons::pixmap(Icons::AmiDisconnected, 48));
    img->setFixedSize(48, 48);
    // Where the copies are is said too: the folder in the working directory.
    stMessage = named(new QLabel(QStringLiteral("Произошел обрыв связи с сервером FTP.\r\n"
                                                "данные были сохранены на этом компьютере\r\n"
                                                "в папке:\r\n")
                              + QDir(WorkingCopies::kSessionFolder).absolutePath() + QStringLiteral("\r\n"),
                          this),
        "stMessage");
    stMessage->setFocusPolicy(Qt::TabFocus);
    RadioButton1 = named(new QRadioButton(QStringLiteral("Завершить программу"), this), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("Загрузить локальные файлы"), this), "RadioButton2");
    RadioButton3 = named(new QRadioButton(QStringLiteral("Показать кнопку подключения и ждать"), this), "RadioButton3");
    RadioButton4 = named(new QRadioButton(QStringLiteral("Подключится к серверу"), this), "RadioButton4");
    BitBtn1 = named(new QPushButton(Icons::icon(Icons::Ok), QStringLiteral("OK"), this), "BitBtn1");
    Bevel1 = line(this, "Bevel1");
    Bevel2 = line(this, "Bevel2");

    auto *top = new QHBoxLayout;
    top->addWidget(img, 0, Qt::AlignTop);
    top->addWidget(stMessage, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Bevel1);
    for (QRadioButton *option : { RadioButton1, RadioButton2, RadioButton3, RadioButton4 })
        layout->addWidget(option);
    layout->addWidget(Bevel2);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The tab order runs from the message through options 2, 3 and 4 to OK, and only then to
    // option 1, the one that ends the program.
    setTabOrder(stMessage, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, RadioButton4);
    setTabOrder(RadioButton4, BitBtn1);
    setTabOrder(BitBtn1, RadioButton1);

    // OK only asks to close; the choice is read in closeQuery and carried out in closeEvent.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });
}

bool TfrmErrorFTP::closeQuery()
{
    // Cleared first, so that with no option checked no earlier choice is left to run.
    m_choice = nullptr;
    if (RadioButton1->isChecked())
        m_choice = &TfrmErrorFTP::EndProgram;
    else if (RadioButton2->isChecked())
        m_choice = &TfrmErrorFTP::LoadSavedCopies;
    else if (RadioButton3->isChecked())
        m_choice = &TfrmErrorFTP::ResetAndWait;
    else if (RadioButton4->isChecked())
        m_choice = &TfrmErrorFTP::LoginAgain;
    if (m_choice)
        return true;
    // Refusing keeps the dialog open; confirming resets the session and shows the login button,
    // with no choice to run.
    if (!MessageBox::confirm(this,
            QStringLiteral("Вы пытаетесь закрыть это окно не выбрав действие, это действие "
                           "закроет программу! Продолжить?")))
        return false;
    m_shell->ResetSession();
    m_shell->setLoginButtonVisible(true);
    return true;
}

void TfrmErrorFTP::closeEvent(QCloseEvent *event)
{
    ShellDialog::closeEvent(event);
    // std::exchange empties m_choice before the call, so a choice runs once only.
    if (!event->isAccepted())
        return;
    // Carried out once the dialog (which stays on top) is out of the way of
    // the boxes and dialogs the choice may show.
    if (const auto choice = std::exchange(m_choice, nullptr))
        (this->*choice)();
}

void TfrmErrorFTP::EndProgram()
{
    // Before the names change back: an edit is saved where it was loaded from.
    m_shell->settleUserEdits();
    AppState &s = m_shell->state();
    // In FTP mode the file names are set back to the working copies before those copies are
    // removed.
    if (s.Settings.mode == SourceMode::Ftp) {
        s.SipFileName = WorkingCopies::workingCopyPath(s.Settings.ftpSipName);
        s.DialplanFileName = WorkingCopies::workingCopyPath(s.Settings.ftpDialplanName);
        m_shell->DeleteFtpWorkingCopies();
    }
    m_shell->ResetSession();
    m_shell->quitProgram();
}

void TfrmErrorFTP::LoadSavedCopies()
{
    AppState &s = m_shell->state();
    m_shell->ResetSession();
    // FtpLoggedIn false with LocalFallback true is the state in which an upload only marks the
    // copy as unsent until the next login.
    s.FtpLoggedIn = false;
    s.LocalFallback = true;
    // The names point into the session folder, where the copies saved at the loss were written.
    s.SipFileName = WorkingCopies::savedCopyPath(s.Settings.ftpSipName);
    s.DialplanFileName = WorkingCopies::savedCopyPath(s.Settings.ftpDialplanName);
    m_shell->LoadDataFiles();
    MessageBox::information(m_shell->mainWindow(),
        QStringLiteral("Были загружены локальные файлы сохраненые при обрыве связи с FTP "
                       "сервером.\r\nфайл: ")
            + s.SipFileName + QStringLiteral("\r\nфайл: ") + s.DialplanFileName);
    emit loginDialogCloseRequested();
}

void TfrmErrorFTP::ResetAndWait()
{
    m_shell->ResetSession();
    emit loginDialogCloseRequested();
    // The login dialog is asked to close and the login button is left for the user to reconnect
    // when ready.
    m_shell->setLoginButtonVisible(true);
}

void TfrmErrorFTP::LoginAgain()
{
    // Only a signal: the new login is left to whatever receives it.
    emit loginAgainRequested();
}
