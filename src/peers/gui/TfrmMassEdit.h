#pragma once

#include "app/gui/ShellDialog.h"

class TfrmMassEdit : public ShellDialog
{
    Q_OBJECT
public:
    explicit TfrmMassEdit(QWidget *parent);
};
