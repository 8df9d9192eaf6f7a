#pragma once

#include "app/ProgramSettings.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ProtocolChoice;
class Shell;
class SipDriverChoice;

// The "Конфигурация" tab: where the data files are and whether backups are
// made. Vestaro.conf keeps the settings; the tab keeps the program's state
// current with them (AppState::Settings) as it loads or saves them and as the
// source mode is switched.
class ConfigTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigTab(Shell *shell);

    // Reads Vestaro.conf into the tab, derives the file names, then starts the
    // FTP login or the loading sequence.
    void LoadSettings();
    // Writes Vestaro.conf from the tab; false (with a message) when it could not be written.
    bool SaveSettings();
    void Button2Click();
    void SetSourceModeControls();
    void RadioButton1Change();
    void RadioButton2Change();
    void LabeledEdit1Change();
    void LabeledEdit2Change();
    void LabeledEdit3Change();
    void LabeledEdit4Change();
    void LabeledEdit7Change();
    void LabeledEdit8Change();
    void ProtocolChange(TransferProtocol previous, TransferProtocol current);
    // The user picked another SIP driver: the path's caption names its file.
    void SipDriverChange();
    // With no settings file: local mode, the FTP fields disabled.
    void showNoSettings();

    // The mode the radio buttons show.
    SourceMode sourceMode() const;
    ProgramSettings settingsFromControls() const;
    void applyLayout(int W, int H, int logoHeight, int statusHeight);

    QGroupBox *GroupBox2;
    QLineEdit *LabeledEdit3;
    QLineEdit *LabeledEdit4;
    ProtocolChoice *Protocol;
    QLineEdit *LabeledEdit8;
    QLineEdit *LabeledEdit7;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QLineEdit *LabeledEdit1;
    QLineEdit *LabeledEdit2;
    QCheckBox *CheckBox2;
    SipDriverChoice *Driver;
    QPushButton *Button2;

private:
    void applySettings(const ProgramSettings &settings);
    void showDriverFile(SipDriver driver);
    QList<QLineEdit *> allFields() const;

    Shell *m_shell;
};
