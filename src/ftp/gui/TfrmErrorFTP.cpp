#include "ftp/gui/TfrmErrorFTP.h"

TfrmErrorFTP::TfrmErrorFTP(QWidget *parent)
    : ShellDialog("frmErrorFTP", QStringLiteral("Ошибка соединения с FTP"), parent)
{
}
