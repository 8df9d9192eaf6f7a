#include "peers/gui/Tfrm_check.h"

Tfrm_check::Tfrm_check(QWidget *parent)
    : ShellDialog("frm_check", QStringLiteral("Устранение ошибок в базе номеров SIP"), parent)
{
}
