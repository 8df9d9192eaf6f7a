#include "ami/gui/Tfrmcfg.h"

Tfrmcfg::Tfrmcfg(QWidget *parent)
    : ShellDialog("frmcfg", QStringLiteral("Конфигурация клиента AMI"), parent)
{
}

void Tfrmcfg::AmiLoadSettings()
{
}
