#include "peers/gui/TfrmMassEdit.h"

TfrmMassEdit::TfrmMassEdit(QWidget *parent)
    : ShellDialog("frmMassEdit", QStringLiteral("Обработка номеров"), parent)
{
}
