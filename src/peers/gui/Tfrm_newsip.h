#pragma once

#include "app/gui/ShellDialog.h"

class Tfrm_newsip : public ShellDialog
{
    Q_OBJECT
public:
    explicit Tfrm_newsip(QWidget *parent);
};
