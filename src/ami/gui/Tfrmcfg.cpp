/*
 * Shows the AMI connection dialog: address, port, user name and password, plus a hidden MD5 check
 * box. AmiLoadSettings fills the address, port and check box from amiclient.conf. Ok (btn1Click)
 * requires all four fields, stores them cut to AmiText::kMaxBytes in the settings the tab reads,
 * then writes the address, port and check box back to the file. Loading and saving handle only
 * those three, so the user name and password last only for this run.
 */
#include "ami/gui/Tfrmcfg.h"

#include "ami/AmiConfigFile.h"
#include "app/TextFile.h"
#include "app/gui/Icons.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Widgets::named;

Tfrmcfg::Tfrmcfg(QWidget *parent)
    : ShellDialog("frmcfg", QStringLiteral("Конфигурация клиента AMI"), parent)
{
    gb1 = named(new QGroupBox(QStringLiteral(" Параметры "), this), "gb1");
    auto *host = new LabeledEdit("lb_server_ip", QStringLiteral("Адрес сервера Asterisk"), gb1);
    auto *port = new LabeledEdit("lb_server_port", QStringLiteral("Порт"), gb1);
    auto *user = new LabeledEdit("lb_username", QStringLiteral("Имя пользователя"), gb1);
    auto *password = new LabeledEdit("lb_pwd", QStringLiteral("Пароль"), gb1);
    lb_server_ip = host->edit();
    lb_server_port = port->edit();
    lb_username = user->edit();
    lb_pwd = password->edit();
    Widgets::setPasswordEcho(lb_pwd);

    // Present but never shown: the login mode comes only from amiclient.conf.
    ckbox = named(new QCheckBox(QStringLiteral("Посылать зашифрованый пароль"), gb1), "ckbox");
    ckbox->setVisible(false);

    auto *grid = new QGridLayout(gb1);
    grid->addWidget(host, 0, 0);
    grid->addWidget(port, 0, 1);
    // User name and password span both columns; the 3:1 stretch below gives the address three
    // quarters of the first row.
    grid->addWidget(user, 1, 0, 1, 2);
    grid->addWidget(password, 2, 0, 1, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    gb1->setMinimumWidth(360);

    btn1 = named(new QPushButton(Icons::icon(Icons::Ok), QStringLiteral("Ок"), this), "btn1");
    btn2 = named(new QPushButton(Icons::icon(Icons::Cancel), QStringLiteral("Отмена"), this), "btn2");
    // Enter in a field presses Ok.
    btn1->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn1);
    buttons->addWidget(btn2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(gb1);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A field painted as missing turns white again at its next change.
    for (QLineEdit *field : requiredFields())
        connect(field, &QLineEdit::textChanged, field, [field] { Widgets::setFieldColor(field, Qt::white); });
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
}

QList<QLineEdit *> Tfrmcfg::requiredFields() const
{
    return {lb_server_ip, lb_server_port, lb_username, lb_pwd};
}

bool Tfrmcfg::AmiMd5() const
{
    return ckbox->isChecked();
}

void Tfrmcfg::AmiLoadSettings()
{
    const AmiConfigFile::Values values = AmiConfigFile::read();
    // Each value is optional: a key absent from the file leaves both the setting and its field
    // unchanged.
    if (values.host) {
        m_settings.AmiHost = *values.host;
        lb_server_ip->setText(QString::fromUtf8(*values.host));
    }
    if (values.port) {
        m_settings.AmiPort = *values.port;
        lb_server_port->setText(QString::fromUtf8(*values.port));
    }
    // The login mode reaches only the check box, which AmiMd5 reads at login time.
    if (values.md5)
        ckbox->setChecked(*values.md5);
}

QString Tfrmcfg::AmiSaveSettings()
{
    const QString fileName = QString::fromLatin1(AmiConfigFile::kFileName);
    QString reason;
    // Serialized from the fields, not from m_settings; the user name and password are not among
    // the values written.
    if (TextFile::writeLines(fileName,
                             AmiConfigFile::serialize(lb_server_ip->text().toUtf8(), lb_server_port->text().toUtf8(),
                                                      ckbox->isChecked()),
                             &reason))
        return {};
    // On failure the reason from TextFile goes into the message btn1Click shows.
    return TextFile::cannotWrite(fileName, reason);
}

void Tfrmcfg::btn1Click()
{
    const QList<QLineEdit *> fields = requiredFields();
    // A field counts as filled with any character, spaces included.
    const bool complete = std::all_of(fields.begin(), fields.end(), [](QLineEdit *f) { return !f->text().isEmpty(); });
    if (!complete) {
        MessageBox::information(this, QStringLiteral("Введите все необходимые параметры!"));
        // Only the empty fields are painted, and the dialog stays open for them.
        for (QLineEdit *field : fields) {
            if (field->text().isEmpty())
                Widgets::setFieldColor(field, Widgets::kMissingFieldColor);
        }
        return;
    }

    // Each text is cut to 255 UTF-8 bytes: a 300-byte address keeps its first 255.
    m_settings.AmiHost = AmiText::cut(lb_server_ip->text().toUtf8());
    m_settings.AmiPort = AmiText::cut(lb_server_port->text().toUtf8());
    m_settings.AmiUser = AmiText::cut(lb_username->text().toUtf8());
    m_settings.AmiPassword = AmiText::cut(lb_pwd->text().toUtf8());
    // The values above stay replaced even when the file cannot be written; the
    // dialog stays open so the user sees the failure where it happened.
    const QString error = AmiSaveSettings();
    if (!error.isEmpty()) {
        MessageBox::error(this, error);
        return;
    }
    // Closing with accept is what ends exec in ToolButton22Click.
    accept();
}

void Tfrmcfg::btn2Click()
{
    // Cancel keeps the settings of the last Ok, while the fields keep what was typed.
    reject();
}
