#pragma once

#include "app/gui/ShellDialog.h"

class Tfrm_check : public ShellDialog
{
    Q_OBJECT
public:
    explicit Tfrm_check(QWidget *parent);
};
