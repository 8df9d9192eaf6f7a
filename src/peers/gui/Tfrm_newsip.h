#pragma once

#include "app/gui/ShellDialog.h"
#include "peers/PeerTemplate.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class NumberTab;
class QPushButton;
class Shell;

// "Создание номера": the fields of a new number, and the template panel to the
// right that shows only in template mode.
class Tfrm_newsip : public ShellDialog
{
    Q_OBJECT
public:
    Tfrm_newsip(Shell *shell, NumberTab *numbers);

    static constexpr int kNarrowWidth = 384;
    // With the template panel: 633, or wider when the desktop's font needs it
    // for the switches' captions.
    static constexpr int kWideWidth = 633;
    int wideWidth() const { return m_wideWidth; }

    // The items of the context list, copied from the number tab before each opening.
    void setContexts(const QStringList &items);

    void FormShow();
    void btn1Click();
    void btn2Click();
    void lbe1Change();

    // The template panel (Tfrm_newsipTemplate.cpp).
    void shtamp_btnClick();
    void UpdateTemplateSaveButton();
    void CollectTemplate();
    void SaveTemplate(const QString &path);
    void LoadTemplate(const QString &path);
    void save_shablonClick();
    void insert_shablonClick();
    void close_shablonClick();
    bool templateMode() const;
    const PeerTemplates::PeerTemplate &peerTemplate() const { return m_template; }

    QLineEdit *lbe1;
    QLineEdit *lbe2;
    QLineEdit *lbe3;
    QLabel *Label1;
    QComboBox *Cbox;
    QLabel *Label2;
    QComboBox *cbox1;
    QLineEdit *lbe4;
    QCheckBox *CheckBox1;
    QCheckBox *CheckBox2;
    QPushButton *btn1;
    QPushButton *btn2;

    QPushButton *shtamp_btn;
    QGroupBox *gb_shablon;
    QCheckBox *chk_s1;
    QCheckBox *chk_s2;
    QCheckBox *chk_s3;
    QCheckBox *chk_s4;
    QCheckBox *chk_s5;
    QPushButton *save_shablon;
    QPushButton *insert_shablon;
    QPushButton *close_shablon;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildFields();
    void buildTemplatePanel();
    // Template mode: fills the fields from the template as the dialog opens.
    void showTemplate();
    void selectContext(const QString &name);

    Shell *m_shell;
    NumberTab *m_numbers;
    int m_wideWidth = kWideWidth;
    PeerTemplates::PeerTemplate m_template;
};
