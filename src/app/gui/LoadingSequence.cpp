// The loading sequence and the status bar of the main window.
#include "app/gui/Tfrm.h"

#include "app/DataFiles.h"
#include "app/gui/BusyScope.h"
#include "app/gui/ConfigTab.h"
#include "app/gui/MessageBox.h"
#include "app/gui/WriteCheck.h"
#include "dialplan/gui/DialplanTab.h"
#include "ftp/gui/Tftpfrm.h"
#include "peers/gui/PeersTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

void Tfrm::LoadDataFiles()
{
    AppState &s = m_state;
    const bool ftpMode = configTab->sourceMode() == SourceMode::Ftp;
    WriteCheck::useSettings(ftpMode, s.DialplanFileName);
    // Unsaved dialplan text is not replaced without asking; kept, it stays as it is.
    const bool reloadDialplan = dialplanTab->confirmDiscardChanges();

    if (s.LocalFallback) {
        s.SipFileLoaded = peersTab->LoadNumberList();
        s.DialplanLoaded = reloadDialplan ? dialplanTab->LoadContextList() : s.DialplanLoaded;
    }

    if (!ftpMode) {
        s.SipFileLoaded = peersTab->LoadNumberList();
        s.DialplanLoaded = reloadDialplan ? dialplanTab->LoadContextList() : s.DialplanLoaded;
        peersTab->ToolButton2->setEnabled(s.SipFileLoaded);
        dialplanTab->ToolButton10->setEnabled(s.DialplanLoaded);
        // A failed copy is reported and the load goes on: the files themselves were read.
        if (configTab->CheckBox2->isChecked())
            CopyDataFilesTo(QStringLiteral("backup"));
        if (!s.SipFileLoaded && !s.DialplanLoaded) {
            MessageBox::warning(this, QStringLiteral("Внимание! Файлы базы номеров SIP и контекстов не были загружены!\n\r"
                                                     "Проверте конфигурацию программы и убедитесь в правельности имен файлов.\n\r"
                                                     "Проверте наличие файлов в указанных вами директориях."));
            dialplanTab->ToolButton10->setEnabled(false);
            dialplanTab->ToolButton23->setEnabled(false);
            dialplanTab->ToolButton28->setEnabled(false);
        }
    } else if (s.FtpLoggedIn) {
        // One wait for the whole exchange with the server.
        const BusyScope busy;
        for (const QString &name : {s.SipFileName, s.DialplanFileName}) {
            if (!ftpfrm->FtpDownload(name))
                MessageBox::error(this, QStringLiteral("Ошибка загрузки файла: ") + name + QStringLiteral(" c FTP сервера!"));
        }
        s.SipFileLoaded = peersTab->LoadNumberList();
        s.DialplanLoaded = reloadDialplan ? dialplanTab->LoadContextList() : s.DialplanLoaded;
        peersTab->ToolButton2->setEnabled(s.SipFileLoaded);
        dialplanTab->ToolButton10->setEnabled(s.DialplanLoaded);
        if (configTab->CheckBox2->isChecked())
            ftpfrm->FtpBackupPass();
    } else {
        peersTab->ToolButton2->setEnabled(false);
        dialplanTab->ToolButton10->setEnabled(false);
        Btn_login->show();
    }

    if (!s.SettingsLoaded) {
        configTab->RadioButton2->setChecked(true);
        for (QLineEdit *field : {configTab->LabeledEdit3, configTab->LabeledEdit4, configTab->LabeledEdit7,
                                 configTab->LabeledEdit8})
            field->setEnabled(false);
    }

    if (s.NumberCount > 0) {
        // The list may already be empty (a session reset keeps the count).
        if (const QListWidgetItem *first = peersTab->lBox1->item(0)) {
            peersTab->selectRow(0);
            peersTab->ShowPeer(first->text().toLatin1());
        }
        for (QWidget *w : std::initializer_list<QWidget *>{
                 peersTab->ToolButton2, peersTab->ToolButton3, peersTab->ToolButton4, peersTab->ToolButton6,
                 peersTab->ToolButton7, peersTab->ToolButton18, peersTab->ToolButton25, peersTab->ComboBox1})
            w->setEnabled(s.SipFileLoaded);
        peersTab->ToolButton4->setChecked(false);
        peersTab->CheckBox1->setEnabled(true);
        peersTab->Button1->setEnabled(false);
        peersTab->Button3->setEnabled(false);
        peersTab->Memo1->setEnabled(peersTab->CheckBox1->isChecked());
        UpdateStatusBar();
    } else {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 peersTab->ToolButton3, peersTab->ToolButton4, peersTab->ToolButton6, peersTab->ToolButton7,
                 peersTab->ComboBox1, peersTab->Button1, peersTab->CheckBox1, peersTab->Memo1})
            w->setEnabled(false);
        peersTab->CheckBox1->setChecked(false);
        peersTab->Label1->setText(QStringLiteral("Контекст"));
        setStatusText(2, QString());
    }

    peersTab->setFtpLayout(ftpMode);
}

bool Tfrm::CopyDataFilesTo(const QString &folder)
{
    const DataFiles::CopyResult result = DataFiles::copyInto(folder, {m_state.SipFileName, m_state.DialplanFileName});
    if (!result.folderMade)
        MessageBox::error(this, DataFiles::folderError(folder));
    for (const QString &error : result.errors)
        MessageBox::error(this, error);
    return result.ok();
}

void Tfrm::UpdateStatusBar()
{
    const AppState &s = m_state;
    switch (PGcontrol->currentIndex()) {
    case TabInfo:
    case TabAmi:
        for (int i = 0; i < 4; ++i)
            setStatusText(i, QString());
        break;
    case TabContexts:
        if (s.DialplanLoaded) {
            setStatusText(0, QStringLiteral("Загружен файл : ") + BareFileName(s.DialplanFileName));
            setStatusText(2, QString());
            setStatusText(3, dialplanTab->ToolButton10->isChecked() ? QStringLiteral("Редактирование")
                                                                    : QStringLiteral("Просмотр"));
            setStatusText(1, s.ContextCount <= 0 ? QStringLiteral("Контекстов: Пусто")
                                                 : QStringLiteral("Контекстов: ") + QString::number(s.ContextCount));
        } else {
            setStatusText(0, QStringLiteral("Файл не загружен"));
            for (int i = 1; i < 4; ++i)
                setStatusText(i, QString());
        }
        break;
    case TabPeers:
        if (s.SipFileLoaded) {
            setStatusText(3, QString());
            setStatusText(0, QStringLiteral("Загружен файл : ") + BareFileName(s.SipFileName));
            setStatusText(1, s.NumberCount <= 0 ? QStringLiteral("Номеров в базе: Пусто")
                                                : QStringLiteral("Номеров в базе: ") + QString::number(s.NumberCount));
        } else {
            setStatusText(0, QStringLiteral("Файл не загружен"));
            for (int i = 1; i < 4; ++i)
                setStatusText(i, QString());
        }
        break;
    case TabConfig:
        setStatusText(0, s.SettingsLoaded ? QStringLiteral("Файл конфигурации загружен: Vestaro.conf")
                                          : QStringLiteral("Файл конфигурации не найден!"));
        break;
    default:
        break;
    }
}
