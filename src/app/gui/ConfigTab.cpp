/*
 * Builds the configuration group box with FTP fields, local path fields, protocol and driver
 * choosers, a backup box and an Apply button, and keeps AppState in step with it. LoadSettings
 * reads the settings file, applySettings fills the controls and the state's file names, and
 * Shell::LoadDataFiles starts the loading. Button2Click checks that the active mode's fields are
 * filled before SaveSettings writes the file and reloads the base when the driver changed. Each
 * field's change handler clears its missing-field highlight.
 */
#include "app/gui/ConfigTab.h"

#include "app/AppState.h"
#include "app/TextFile.h"
#include "app/gui/Icons.h"
#include "app/gui/MessageBox.h"
#include "app/gui/ProtocolChoice.h"
#include "app/gui/Shell.h"
#include "app/gui/SipDriverChoice.h"
#include "app/gui/Widgets.h"
#include "ftp/WorkingCopies.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using Widgets::named;

// The tab is parented to the shell's main window.
ConfigTab::ConfigTab(Shell *shell)
    : QWidget(shell->mainWindow())
    , m_shell(shell)
{
    setObjectName(QStringLiteral("TB1"));
    GroupBox2 = named(new QGroupBox(QStringLiteral(" Настройки программы "), this), "GroupBox2");

    auto *ftpHost = new LabeledEdit("LabeledEdit3", QStringLiteral("Адрес сервера FTP "), GroupBox2);
    auto *ftpPort = new LabeledEdit("LabeledEdit4", QStringLiteral("Порт"), GroupBox2);
    auto *ftpDialplan = new LabeledEdit("LabeledEdit8", QStringLiteral("Имя файла контекстов"), GroupBox2);
    auto *ftpSip = new LabeledEdit("LabeledEdit7", QStringLiteral("Имя файла базы SIP"), GroupBox2);
    Protocol = new ProtocolChoice(GroupBox2);
    RadioButton1 = named(new QRadioButton(QStringLiteral("Использовать FTP соединение "), GroupBox2), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("Указать локальное месторасположения файлов"), GroupBox2),
                         "RadioButton2");
    // showDriverFile searches for a QLabel named LabeledEdit1Label, so this name and that lookup
    // must stay in step.
    auto *localSip = new LabeledEdit("LabeledEdit1", QStringLiteral("Путь к базе номеров SIP  (sip.conf)"), GroupBox2);
    auto *localDialplan =
        new LabeledEdit("LabeledEdit2", QStringLiteral("Путь к файлу плана набора (extensions.conf)"), GroupBox2);
    Driver = new SipDriverChoice(GroupBox2);
    CheckBox2 = named(new QCheckBox(QStringLiteral("Создовать резервные копии файлов"), GroupBox2), "CheckBox2");
    Button2 = named(new QPushButton(Icons::icon(Icons::Ok), QStringLiteral("Применить"), GroupBox2), "Button2");

    // The members point at the inner line edits; the LabeledEdit wrappers are what go into the
    // layout.
    LabeledEdit3 = ftpHost->edit();
    LabeledEdit4 = ftpPort->edit();
    LabeledEdit8 = ftpDialplan->edit();
    LabeledEdit7 = ftpSip->edit();
    LabeledEdit1 = localSip->edit();
    LabeledEdit2 = localDialplan->edit();

    auto *grid = new QGridLayout(GroupBox2);
    grid->setContentsMargins(16, 20, 16, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // With stretches 3 and 1, the host field gets three quarters of any extra width and the port
    // one quarter.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    grid->addWidget(RadioButton1, 0, 0, 1, 2);
    grid->addWidget(Protocol, 1, 0, 1, 2);
    grid->addWidget(ftpHost, 2, 0);
    grid->addWidget(ftpPort, 2, 1);
    // The two file names side by side, each as wide as the other.
    auto *names = new QHBoxLayout;
    names->setSpacing(12);
    names->addWidget(ftpDialplan, 1);
    names->addWidget(ftpSip, 1);
    grid->addLayout(names, 3, 0, 1, 2);
    grid->addWidget(RadioButton2, 4, 0, 1, 2);
    grid->addWidget(localSip, 5, 0, 1, 2);
    grid->addWidget(localDialplan, 6, 0, 1, 2);
    grid->addWidget(Driver, 7, 0, 1, 2);
    grid->addWidget(CheckBox2, 8, 0, 1, 2);
    grid->addWidget(Button2, 9, 1, Qt::AlignRight);
    // A starting size only; applyLayout resizes and centres the box.
    GroupBox2->resize(520, 400);

    // Connections are made below, so this toggle runs no handler; SetSourceModeControls is called
    // by hand, and the state's mode is not written here.
    RadioButton2->setChecked(true);
    SetSourceModeControls();

    // A switch toggles both radio buttons, so the mode work runs twice; both runs give the same
    // result.
    connect(RadioButton1, &QRadioButton::toggled, this, [this] { RadioButton1Change(); });
    connect(RadioButton2, &QRadioButton::toggled, this, [this] { RadioButton2Change(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(LabeledEdit1, &QLineEdit::textChanged, this, [this] { LabeledEdit1Change(); });
    connect(LabeledEdit2, &QLineEdit::textChanged, this, [this] { LabeledEdit2Change(); });
    connect(LabeledEdit3, &QLineEdit::textChanged, this, [this] { LabeledEdit3Change(); });
    connect(LabeledEdit4, &QLineEdit::textChanged, this, [this] { LabeledEdit4Change(); });
    connect(LabeledEdit7, &QLineEdit::textChanged, this, [this] { LabeledEdit7Change(); });
    connect(LabeledEdit8, &QLineEdit::textChanged, this, [this] { LabeledEdit8Change(); });
    connect(Protocol, &ProtocolChoice::protocolChanged, this, &ConfigTab::ProtocolChange);
    connect(Driver, &SipDriverChoice::driverChanged, this, [this] { SipDriverChange(); });
}

// The port follows the protocol unless the user has set one of their own.
void ConfigTab::ProtocolChange(TransferProtocol previous, TransferProtocol current)
{
    const QString port = LabeledEdit4->text().trimmed();
    // Trimmed, so a port with stray spaces still counts as the old default. An empty field or one
    // equal to the old protocol's default gets the new default; any other port is kept.
    if (port.isEmpty() || port == QString::number(TransferProtocols::defaultPort(previous)))
        LabeledEdit4->setText(QString::number(TransferProtocols::defaultPort(current)));
}

void ConfigTab::SipDriverChange()
{
    showDriverFile(Driver->driver());
}

void ConfigTab::showDriverFile(SipDriver driver)
{
    const QString caption = QStringLiteral("Путь к базе номеров SIP  (%1)").arg(SipDrivers::fileName(driver));
    // When the label is not found, only the accessible name changes.
    if (auto *label = GroupBox2->findChild<QLabel *>(QStringLiteral("LabeledEdit1Label")))
        label->setText(caption);
    LabeledEdit1->setAccessibleName(caption.trimmed());
}

// The switch takes effect at once: the windows read the mode from the state.
void ConfigTab::RadioButton1Change()
{
    SetSourceModeControls();
    // The settings file is not written here; that waits for Apply.
    m_shell->state().Settings.mode = sourceMode();
}

void ConfigTab::RadioButton2Change()
{
    SetSourceModeControls();
    m_shell->state().Settings.mode = sourceMode();
}

// A field highlighted as missing turns white again when its text changes.
void ConfigTab::LabeledEdit1Change()
{
    // setText in applySettings also fires this, so loading settings clears any highlight.
    Widgets::setFieldColor(LabeledEdit1, Qt::white);
}

void ConfigTab::LabeledEdit2Change()
{
    Widgets::setFieldColor(LabeledEdit2, Qt::white);
}

void ConfigTab::LabeledEdit3Change()
{
    Widgets::setFieldColor(LabeledEdit3, Qt::white);
}

void ConfigTab::LabeledEdit4Change()
{
    Widgets::setFieldColor(LabeledEdit4, Qt::white);
}

void ConfigTab::LabeledEdit7Change()
{
    Widgets::setFieldColor(LabeledEdit7, Qt::white);
}

void ConfigTab::LabeledEdit8Change()
{
    Widgets::setFieldColor(LabeledEdit8, Qt::white);
}

QList<QLineEdit *> ConfigTab::allFields() const
{
    return {LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4, LabeledEdit7, LabeledEdit8};
}

SourceMode ConfigTab::sourceMode() const
{
    // Anything but RadioButton1 checked, even neither button checked, reads as local mode.
    return RadioButton1->isChecked() ? SourceMode::Ftp : SourceMode::Local;
}

void ConfigTab::SetSourceModeControls()
{
    const bool ftp = sourceMode() == SourceMode::Ftp;
    for (QLineEdit *field : {LabeledEdit3, LabeledEdit4, LabeledEdit7, LabeledEdit8})
        field->setEnabled(ftp);
    Protocol->setEnabled(ftp);
    for (QLineEdit *field : {LabeledEdit1, LabeledEdit2})
        field->setEnabled(!ftp);
    // Fields of the other mode are no longer required, so every highlight is cleared, not just the
    // enabled ones.
    for (QLineEdit *field : allFields())
        Widgets::setFieldColor(field, Qt::white);
}

ProgramSettings ConfigTab::settingsFromControls() const
{
    // All fields are taken whatever the mode, so the inactive mode's values are saved too.
    ProgramSettings s;
    s.mode = sourceMode();
    s.localSipPath = LabeledEdit1->text();
    s.localDialplanPath = LabeledEdit2->text();
    s.ftpHost = LabeledEdit3->text();
    s.ftpPort = LabeledEdit4->text();
    s.ftpSipName = LabeledEdit7->text();
    s.ftpDialplanName = LabeledEdit8->text();
    s.protocol = Protocol->protocol();
    s.backup = CheckBox2->isChecked();
    s.sipDriver = Driver->driver();
    return s;
}

void ConfigTab::applySettings(const ProgramSettings &s)
{
    const bool ftp = s.mode == SourceMode::Ftp;
    // The mode is set first so that SetSourceModeControls enables the right fields before they are
    // filled.
    RadioButton1->setChecked(ftp);
    RadioButton2->setChecked(!ftp);
    SetSourceModeControls();

    AppState &state = m_shell->state();
    // Only the active mode's fields are filled; the other mode's fields keep their text, yet the
    // whole of s goes into the state below.
    if (ftp) {
        LabeledEdit7->setText(s.ftpSipName);
        LabeledEdit8->setText(s.ftpDialplanName);
        LabeledEdit3->setText(s.ftpHost);
        LabeledEdit4->setText(s.ftpPort);
        Protocol->setProtocol(s.protocol);
        // The session's working copies, never files of those names in the working directory.
        state.SipFileName = WorkingCopies::workingCopyPath(s.ftpSipName);
        state.DialplanFileName = WorkingCopies::workingCopyPath(s.ftpDialplanName);
        state.FtpHost = LabeledEdit3->text();
        state.FtpPort = LabeledEdit4->text();
    } else {
        LabeledEdit1->setText(s.localSipPath);
        LabeledEdit2->setText(s.localDialplanPath);
        state.SipFileName = LabeledEdit1->text();
        state.DialplanFileName = LabeledEdit2->text();
    }
    CheckBox2->setChecked(s.backup);
    Driver->setDriver(s.sipDriver);
    // Called directly so the caption matches the loaded driver without relying on a driverChanged
    // signal.
    showDriverFile(s.sipDriver);
    state.Settings = s;
}

void ConfigTab::showNoSettings()
{
    // If RadioButton2 was already checked nothing toggles, so the FTP controls are disabled here
    // explicitly.
    RadioButton2->setChecked(true);
    for (QLineEdit *field : {LabeledEdit3, LabeledEdit4, LabeledEdit7, LabeledEdit8})
        field->setEnabled(false);
    Protocol->setEnabled(false);
}

void ConfigTab::LoadSettings()
{
    AppState &state = m_shell->state();
    const QString fileName = QString::fromLatin1(SettingsFile::kFileName);
    QList<QByteArray> lines;
    QString error;
    // A missing file is only a notice: the state is marked unloaded and the data files still load.
    if (!TextFile::isExistingFile(fileName)) {
        MessageBox::information(m_shell->mainWindow(), QStringLiteral("Файл конфигурации небыл найден!"));
        state.SettingsLoaded = false;
        m_shell->LoadDataFiles();
        return;
    }
    if (!TextFile::readTextLines(fileName, &lines, &error)) {
        // The file is there but cannot be read: say so and carry on as if it
        // were missing, so the program still starts.
        MessageBox::error(m_shell->mainWindow(), TextFile::cannotRead(fileName, error));
        state.SettingsLoaded = false;
        m_shell->LoadDataFiles();
        return;
    }
    // Marked before applySettings so code reached from it already sees settings as loaded.
    state.SettingsLoaded = true;
    applySettings(SettingsFile::parse(lines));

    // FTP mode: the loading sequence runs again once the user has logged in;
    // until then it shows the login button, which stays there should the
    // user close the login dialog.
    m_shell->LoadDataFiles();
    if (sourceMode() == SourceMode::Ftp)
        m_shell->showLogin();
}

bool ConfigTab::SaveSettings()
{
    QString error;
    const QString fileName = QString::fromLatin1(SettingsFile::kFileName);
    const ProgramSettings settings = settingsFromControls();
    // On a failed write the state is left unchanged and false is returned.
    if (!TextFile::writeLines(fileName, SettingsFile::serialize(settings), &error)) {
        MessageBox::error(m_shell->mainWindow(), TextFile::cannotWrite(fileName, error));
        return false;
    }
    // A new driver takes effect at once, with the path that names its file:
    // the number tab reads the base again as that driver's file. Text typed
    // for the old reading is settled first.
    AppState &state = m_shell->state();
    // Compared with the state before it is overwritten below; settling edits first keeps them from
    // being read against the new driver.
    const bool driverChanged = settings.sipDriver != state.Settings.sipDriver;
    if (driverChanged)
        m_shell->settleUserEdits();
    state.Settings = settings;
    // The next connection goes where the settings now say, by their protocol.
    if (settings.mode == SourceMode::Ftp) {
        // In local mode the host and port in the state are left unchanged.
        state.FtpHost = settings.ftpHost;
        state.FtpPort = settings.ftpPort;
    }
    if (driverChanged) {
        // (After a lost FTP connection the program works on its saved copies:
        // their names stay until the next login.)
        if (settings.mode == SourceMode::Local)
            state.SipFileName = settings.localSipPath;
        else if (!state.LocalFallback)
            state.SipFileName = settings.ftpSipName;
        // Without a driver change the base is not reloaded here.
        m_shell->LoadDataFiles();
    }
    return true;
}

void ConfigTab::Button2Click()
{
    // Text made only of spaces counts as filled. Every empty required field is highlighted before
    // the single message.
    const QList<QLineEdit *> required = sourceMode() == SourceMode::Ftp
                                            ? QList<QLineEdit *>{LabeledEdit3, LabeledEdit4, LabeledEdit7, LabeledEdit8}
                                            : QList<QLineEdit *>{LabeledEdit1, LabeledEdit2};
    bool complete = true;
    for (QLineEdit *field : required) {
        if (field->text().isEmpty()) {
            Widgets::setFieldColor(field, Widgets::kMissingFieldColor);
            complete = false;
        }
    }
    if (!complete) {
        MessageBox::error(m_shell->mainWindow(), QStringLiteral("Введите необходимые параметры программы!"));
        return;
    }
    // SaveSettings shows its own message on failure, so its result is not needed here.
    SaveSettings();
}

void ConfigTab::applyLayout(int W, int H, int logoHeight, int statusHeight)
{
    // Width at least 520, height as the content needs. Example: W 1000, H 700, size 520 x 400,
    // logo 60, status 20 gives x 240 and y 350 − 200 − 60 + 20 = 110.
    const QSize size = GroupBox2->sizeHint().expandedTo(QSize(520, 0));
    GroupBox2->resize(size);
    GroupBox2->move(W / 2 - size.width() / 2, H / 2 - size.height() / 2 - logoHeight + statusHeight);
}
