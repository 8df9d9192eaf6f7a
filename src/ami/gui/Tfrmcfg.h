#pragma once

#include "app/gui/ShellDialog.h"

// The AMI connection settings dialog.
class Tfrmcfg : public ShellDialog
{
    Q_OBJECT
public:
    explicit Tfrmcfg(QWidget *parent);

    // Reads amiclient.conf into the settings and the dialog's fields.
    void AmiLoadSettings();
};
