#pragma once

#include "app/ProgramSettings.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class Tfrm;

// The "Конфигурация" tab: where the data files are and whether backups are
// made. The tab's controls hold the settings; Vestaro.conf keeps them.
class ConfigTab : public QWidget
{
    Q_OBJECT
public:
    explicit ConfigTab(Tfrm *frm);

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

    SourceMode sourceMode() const;
    ProgramSettings settingsFromControls() const;
    void applyLayout(int W, int H, int logoHeight, int statusHeight);

    QGroupBox *GroupBox2;
    QLineEdit *LabeledEdit3;
    QLineEdit *LabeledEdit4;
    QLineEdit *LabeledEdit8;
    QLineEdit *LabeledEdit7;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QLineEdit *LabeledEdit1;
    QLineEdit *LabeledEdit2;
    QCheckBox *CheckBox2;
    QPushButton *Button2;

private:
    void applySettings(const ProgramSettings &settings);
    QList<QLineEdit *> allFields() const;

    Tfrm *m_frm;
};
