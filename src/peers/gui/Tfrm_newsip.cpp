#include "peers/gui/Tfrm_newsip.h"

Tfrm_newsip::Tfrm_newsip(QWidget *parent)
    : ShellDialog("frm_newsip", QStringLiteral("Создание номера"), parent)
{
}
