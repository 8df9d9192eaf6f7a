#pragma once

#include "app/gui/ShellDialog.h"

class TfrmErrorFTP : public ShellDialog
{
    Q_OBJECT
public:
    explicit TfrmErrorFTP(QWidget *parent);
};
