// The login dialog: its controls, the login and the close check.
#include "ftp/gui/Tftpfrm.h"

#include "app/AppState.h"
#include "app/gui/BusyScope.h"
#include "app/gui/Icons.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "app/gui/Widgets.h"
#include "ftp/FtpSession.h"
#include "ftp/ServerIdentity.h"
#include "ftp/WorkingCopies.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using Widgets::named;

Tftpfrm::Tftpfrm(Shell *shell)
    : ShellDialog("ftpfrm", QStringLiteral("Вход на FTP сервер"), shell->mainWindow())
    , m_shell(shell)
    , m_session(new FtpSession(shell->state(), this))
{
    img = named(new QLabel(this), "img");
    img->setPixmap(Icons::pixmap(Icons::Login, 48));
    img->setFixedSize(48, 48);
    auto *user = new LabeledEdit("user_ed", QStringLiteral("Имя пользователя"), this);
    auto *password = new LabeledEdit("pwd_ed", QStringLiteral("Пароль"), this);
    user_ed = user->edit();
    pwd_ed = password->edit();
    Widgets::setPasswordEcho(pwd_ed);
    bvl = named(new QFrame(this), "bvl");
    bvl->setFrameShape(QFrame::HLine);
    bvl->setFrameShadow(QFrame::Sunken);
    btn1 = named(new QPushButton(Icons::icon(Icons::Login), QStringLiteral("Вход"), this), "btn1");
    btn2 = named(new QPushButton(Icons::icon(Icons::Cancel), QStringLiteral("Отмена"), this), "btn2");
    // Enter belongs to the fields (next field, log in), not to a default button.
    btn1->setAutoDefault(false);
    btn2->setAutoDefault(false);
    Informer = named(new QLabel(this), "Informer");
    Informer->setAccessibleName(QStringLiteral("Состояние входа"));
    Informer->setMinimumWidth(300);
    Server = named(new QLabel(this), "Server");
    Server->setWordWrap(true);

    auto *fields = new QVBoxLayout;
    fields->addWidget(Server);
    fields->addWidget(user);
    fields->addWidget(password);
    auto *top = new QHBoxLayout;
    top->addWidget(img, 0, Qt::AlignTop);
    top->addLayout(fields, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(bvl);
    layout->addLayout(buttons);
    layout->addWidget(Informer);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(user_ed, pwd_ed);
    setTabOrder(pwd_ed, btn1);
    setTabOrder(btn1, btn2);

    Tim = new QTimer(this);
    Tim->setObjectName(QStringLiteral("Tim"));
    Tim->setInterval(500);

    connect(user_ed, &QLineEdit::returnPressed, this, [this] { pwd_ed->setFocus(); });
    connect(pwd_ed, &QLineEdit::returnPressed, this, [this] { FtpLogin(user_ed->text(), pwd_ed->text()); });
    connect(btn1, &QPushButton::clicked, this, [this] { FtpLogin(user_ed->text(), pwd_ed->text()); });
    connect(btn2, &QPushButton::clicked, this, [this] { close(); });
    connect(Tim, &QTimer::timeout, this, [this] { TimTimer(); });

    connect(m_session, &FtpSession::logLine, this, [this](FileTransfer::LogKind kind, const QByteArray &line) {
        switch (kind) {
        case FileTransfer::LogKind::Received:
            idLogReceived(line);
            break;
        case FileTransfer::LogKind::Sent:
            idLogSent(line);
            break;
        case FileTransfer::LogKind::Note:
            idLogNote(line);
            break;
        }
    });
    m_session->onStatus = [this](const QString &text) { setInformer(text); };
    // A server seen for the first time: the user compares the fingerprint and decides.
    m_session->setTrustQuestion(
        [this](const ServerIdentity &identity) { return MessageBox::confirm(boxParent(), ServerTrust::question(identity), true); });
}

Tftpfrm::~Tftpfrm() = default;

QWidget *Tftpfrm::boxParent() const
{
    return m_shell->mainWindow();
}

void Tftpfrm::showEvent(QShowEvent *event)
{
    ShellDialog::showEvent(event);
    FormShow();
}

void Tftpfrm::FormShow()
{
    Informer->clear();
    const AppState &s = m_shell->state();
    const TransferProtocol protocol = s.Settings.protocol;
    const QString name = protocol == TransferProtocol::Ftps ? QStringLiteral("FTP с шифрованием (TLS)")
        : protocol == TransferProtocol::Sftp                ? QStringLiteral("SFTP (SSH)")
                                                            : QStringLiteral("FTP");
    setWindowTitle(protocol == TransferProtocol::Ftps ? QStringLiteral("Вход на FTP сервер (TLS)")
            : protocol == TransferProtocol::Sftp      ? QStringLiteral("Вход на сервер SFTP (SSH)")
                                                      : QStringLiteral("Вход на FTP сервер"));
    QString text = QStringLiteral("Сервер %1, порт %2, протокол %3").arg(s.FtpHost.trimmed(), s.FtpPort.trimmed(), name);
    if (protocol == TransferProtocol::Sftp)
        text += QStringLiteral(".\nБез пароля вход выполняется по ключу SSH (агент или папка ~/.ssh).");
    Server->setText(text);
    Server->setAccessibleName(text);
}

void Tftpfrm::setInformer(const QString &text)
{
    Informer->setText(text);
    emit informerChanged(text);
}

bool Tftpfrm::closeQuery()
{
    AppState &s = m_shell->state();
    if (!s.FtpConnected && !s.LocalFallback) {
        MessageBox::error(boxParent(), QStringLiteral("Вы не вошли на сервер и не загрузили необходимые файлы!"));
        s.FtpLoggedIn = false;
        m_shell->ResetSession();
    }
    return true;
}

bool Tftpfrm::FtpLogin(const QString &user, const QString &password)
{
    m_loginError.clear();
    // The reason of the last failure stays until this attempt.
    if (!Informer->text().isEmpty())
        setInformer(QString());
    AppState &s = m_shell->state();
    // An SSH server may take a key instead of the password.
    const bool keyLogin = s.Settings.protocol == TransferProtocol::Sftp;
    if (user.isEmpty() || (password.isEmpty() && !keyLogin)) {
        MessageBox::error(this, QStringLiteral("Укажите все необходимые данные!"));
        return false;
    }
    m_session->FtpUser = user;
    m_session->FtpPassword = password;
    QString error;
    // A protocol the settings file names but the program does not know: no guess.
    if (!s.Settings.unknownProtocol.isEmpty() && !m_session->connectClient(&error)) {
        MessageBox::error(boxParent(), error);
        return false;
    }

    // The whole login waits as one call: nothing else starts meanwhile.
    const BusyScope busy;
    // A login is always a fresh connection.
    if (m_session->client()->isConnected())
        FtpToggleConnection(&error);
    bool ok = FtpToggleConnection(&error);
    if (ok) {
        ok = m_session->client()->currentDirectory(&s.RemoteDir);
        if (!ok)
            error = m_session->client()->errorString();
    }
    ok = ok && FtpEnterDirectory(s.RemoteDir, &error);
    // A refused encryption or a changed server key is worth more than a status line.
    const bool boxed = !ok && m_session->client()->securityFailure();
    if (boxed)
        MessageBox::error(boxParent(), error);
    if (ok && !settleUnsentCopies()) {
        // Stays logged out, on the copies it worked on.
        Tim->stop();
        m_session->client()->disconnectFromHost();
        s.FtpConnected = false;
        s.FtpLoggedIn = false;
        setInformer(QString());
        return false;
    }
    if (!ok) {
        // Said in a box by a reconnect unless said in one already.
        m_loginError = boxed ? QString() : error;
        setInformer(QStringLiteral("Ошибка! ") + error);
        s.FtpLoggedIn = false;
        // A login that failed half-way is no lost connection: no watch, no recovery.
        Tim->stop();
        BusyScope::pause(100);
        setInformer(QStringLiteral("Отключение..."));
        BusyScope::pause(80);
        m_session->client()->disconnectFromHost();
        s.FtpConnected = false;
        BusyScope::pause(10);
        // The reason stays on the status line until the next attempt.
        setInformer(QStringLiteral("Ошибка! ") + error);
        return false;
    }
    setInformer(QStringLiteral("Подключились..."));
    BusyScope::pause(300);
    setInformer(QStringLiteral("Запуск программы..."));
    BusyScope::pause(200);
    // The names change only now: a login that failed or was called off
    // leaves the files worked on as they were.
    const ProgramSettings &settings = s.Settings;
    const bool ftpMode = settings.mode == SourceMode::Ftp;
    s.SipFileName = ftpMode ? WorkingCopies::workingCopyPath(settings.ftpSipName) : settings.localSipPath;
    s.DialplanFileName =
        ftpMode ? WorkingCopies::workingCopyPath(settings.ftpDialplanName) : settings.localDialplanPath;
    s.FtpLoggedIn = true;
    s.FtpConnected = true;
    m_shell->setLoginButtonVisible(false);

    m_shell->LoadDataFiles();
    close();
    return true;
}

void Tftpfrm::loginAgain()
{
    if (FtpLogin(user_ed->text(), pwd_ed->text()))
        return;
    // A refused login (530) has its own box already.
    if (!m_loginError.isEmpty() && m_pending530.isEmpty())
        MessageBox::error(boxParent(), QStringLiteral("Ошибка! ") + m_loginError);
    emit connectionLost();
}

bool Tftpfrm::FtpToggleConnection(QString *error)
{
    AppState &s = m_shell->state();
    FileTransfer *client = m_session->client();
    if (client->isConnected()) {
        client->disconnectFromHost();
        s.FtpConnected = false;
        return true;
    }
    if (!m_session->connectClient(error))
        return false;
    // A 421 from before this connection asks for nothing now.
    m_session->ReconnectRequested = false;
    Tim->start();
    s.FtpConnected = true;
    return true;
}

bool Tftpfrm::FtpEnterDirectory(const QString &dir, QString *error)
{
    return m_session->FtpEnterDirectory(dir, error);
}
