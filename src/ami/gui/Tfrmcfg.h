#pragma once

#include "ami/AmiSettings.h"
#include "app/gui/ShellDialog.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The AMI connection settings dialog. Created once; its edits keep what was
// typed between openings, while settings() keeps the values of the last "Ок".
class Tfrmcfg : public ShellDialog
{
    Q_OBJECT
public:
    explicit Tfrmcfg(QWidget *parent);

    // Reads amiclient.conf into the settings and the dialog's fields; a missing
    // or unreadable file leaves everything as it was, without a word.
    void AmiLoadSettings();
    // Writes amiclient.conf from the address and port fields and the check box.
    // Returns an empty text on success, else the message to show ("Не удается записать файл ...").
    QString AmiSaveSettings();

    void btn1Click();
    void btn2Click();

    const AmiSettings &settings() const { return m_settings; }
    // The login mode has no copy of its own: it is the hidden check box.
    bool AmiMd5() const;

    QGroupBox *gb1;
    QLineEdit *lb_server_ip;
    QLineEdit *lb_server_port;
    QLineEdit *lb_username;
    QLineEdit *lb_pwd;
    QCheckBox *ckbox;
    QPushButton *btn1;
    QPushButton *btn2;

private:
    QList<QLineEdit *> requiredFields() const;

    AmiSettings m_settings;
};
