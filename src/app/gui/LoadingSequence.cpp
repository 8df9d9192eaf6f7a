// The loading sequence and the status bar of the main window.
#include "app/gui/Tfrm.h"

#include "app/DataFiles.h"
#include "app/gui/BusyScope.h"
#include "app/gui/ConfigTab.h"
#include "app/gui/MessageBox.h"
#include "app/gui/WriteCheck.h"
#include "dialplan/gui/DialplanTab.h"
#include "ftp/gui/Tftpfrm.h"
#include "peers/DialectGuess.h"
#include "peers/gui/PeersTab.h"

#include <QTabWidget>

// Chooses one of three paths by source mode: local files are read in place, FTP files are first
// downloaded and then read, and FTP without a login marks both tabs as not loaded. The final calls
// run on every path, so the peers tab always shows the count and layout for the current mode.
void Tfrm::LoadDataFiles()
{
    AppState &s = m_state;
    const bool ftpMode = s.Settings.mode == SourceMode::Ftp;
    WriteCheck::useSettings(ftpMode, s.DialplanFileName);
    // Unsaved dialplan text is not replaced without asking; kept, it stays as it is.
    const bool reloadDialplan = dialplanTab->confirmDiscardChanges();
    // Captures reloadDialplan by reference. When the user kept unsaved dialplan text,
    // DialplanLoaded keeps its previous value instead of being re-read.
    const auto readFiles = [&] {
        s.SipFileLoaded = peersTab->LoadNumberList();
        s.DialplanLoaded = reloadDialplan ? dialplanTab->LoadContextList() : s.DialplanLoaded;
    };

    if (s.LocalFallback)
        readFiles();

    if (!ftpMode) {
        readFiles();
        peersTab->setBaseLoaded(s.SipFileLoaded);
        dialplanTab->setLoaded(s.DialplanLoaded);
        // A failed copy is reported and the load goes on: the files themselves were read.
        if (s.Settings.backup)
            CopyDataFilesTo(QStringLiteral("backup"));
        // The warning appears, and the dialplan tools are disabled, only when both files failed.
        // One file loaded is enough to skip it.
        if (!s.SipFileLoaded && !s.DialplanLoaded) {
            MessageBox::warning(this, QStringLiteral("Внимание! Файлы базы номеров SIP и контекстов не были загружены!\n\r"
                                                     "Проверте конфигурацию программы и убедитесь в правельности имен файлов.\n\r"
                                                     "Проверте наличие файлов в указанных вами директориях."));
            dialplanTab->disableTools();
        }
    } else if (s.FtpLoggedIn) {
        // One wait for the whole exchange with the server.
        const BusyScope busy;
        // The SIP file is fetched first, then the dialplan. A failed download is reported and the
        // loop moves on, and the read below still runs for both files.
        for (const QString &name : {s.SipFileName, s.DialplanFileName}) {
            // A copy whose change did not reach the server is read as it is.
            if (s.UnsentWorkingCopies.contains(name))
                continue;
            if (!ftpfrm->FtpDownload(name))
                MessageBox::error(this, QStringLiteral("Ошибка загрузки файла: ") + ftpfrm->remoteNameOf(name)
                                            + QStringLiteral(" c FTP сервера!"));
        }
        readFiles();
        peersTab->setBaseLoaded(s.SipFileLoaded);
        dialplanTab->setLoaded(s.DialplanLoaded);
        if (s.Settings.backup)
            ftpfrm->FtpBackupPass();
    } else {
        peersTab->setBaseLoaded(false);
        dialplanTab->setLoaded(false);
        setLoginButtonVisible(true);
    }

    if (!s.SettingsLoaded)
        configTab->showNoSettings();

    // Runs after every path, with the NumberCount left by the last read, or the previous count
    // when nothing was read.
    peersTab->showLoadedBase(s.SipFileLoaded, s.NumberCount);
    peersTab->setFtpLayout(ftpMode);
}

// A folder that could not be made gets its own box. Each per-file error then gets one box. The
// return value is result.ok().
bool Tfrm::CopyDataFilesTo(const QString &folder)
{
    const DataFiles::CopyResult result = DataFiles::copyInto(folder, {m_state.SipFileName, m_state.DialplanFileName});
    if (!result.folderMade)
        MessageBox::error(this, DataFiles::folderError(folder));
    for (const QString &error : result.errors)
        MessageBox::error(this, error);
    return result.ok();
}

// Outside the saved-copies case, only BareFileName of the path is shown. In that case the name
// passed in is shown as it is.
QString Tfrm::loadedFileText(const QString &name) const
{
    // The copies saved at a connection loss are named in full: the changes
    // made to them reach the server only at the next login.
    if (m_state.LocalFallback && !m_state.FtpLoggedIn)
        return QStringLiteral("Работа с сохраненными копиями: ") + name;
    return QStringLiteral("Загружен файл : ") + BareFileName(name);
}

void Tfrm::UpdateStatusBar()
{
    const AppState &s = m_state;
    // Info and AMI clear panels 0 to 3. Panel 4 is not written here on any tab.
    switch (PGcontrol->currentIndex()) {
    case TabInfo:
    case TabAmi:
        for (int i = 0; i < 4; ++i)
            setStatusText(i, QString());
        break;
    case TabContexts:
        if (s.DialplanLoaded) {
            setStatusText(0, loadedFileText(s.DialplanFileName));
            setStatusText(2, QString());
            setStatusText(3, dialplanTab->isEditing() ? QStringLiteral("Редактирование")
                                                                    : QStringLiteral("Просмотр"));
            // Zero or a negative count shows "Пусто". A count of 12 gives "Контекстов: 12".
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
            // The dialect guess is optional. When present, it follows the file text after a dash.
            // When absent, only the file text is shown.
            setStatusText(0, loadedFileText(s.SipFileName)
                                 + (s.SipLooksLike ? QStringLiteral(" — ") + DialectGuess::statusText(*s.SipLooksLike)
                                                   : QString()));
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
