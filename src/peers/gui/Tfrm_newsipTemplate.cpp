// The template panel of the new-number dialog: values that several new numbers
// share, kept for the run and saved to or loaded from template files.
#include "peers/gui/Tfrm_newsip.h"

#include "app/TextFile.h"
#include "app/gui/FileDialog.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Widgets.h"
#include "peers/TemplateSecret.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using Widgets::named;

namespace {
// The three switch values of a template are stored as these words.
const QString kYes = QStringLiteral("yes");
const QString kNo = QStringLiteral("no");
const QString kFilter = QStringLiteral("Текстовые файлы (*.txt)");

QString yesNo(bool on)
{
    return on ? kYes : kNo;
}
} // namespace

void Tfrm_newsip::buildTemplatePanel()
{
    gb_shablon = named(new QGroupBox(QStringLiteral(" Правка шаблона "), this), "gb_shablon");
    // Ticking or unticking any switch decides again whether "Сохранить шаблон" is enabled.
    auto addCheck = [this](const char *name, const QString &caption, int y) {
        auto *check = named(new QCheckBox(caption, gb_shablon), name);
        check->move(8, y);
        connect(check, &QCheckBox::toggled, this, [this] { UpdateTemplateSaveButton(); });
        return check;
    };
    chk_s1 = addCheck("chk_s1", QStringLiteral("Использовать пароль для шаблона"), 26);
    chk_s2 = addCheck("chk_s2", QStringLiteral("Номер SIP как имя пользователя"), 52);
    chk_s3 = addCheck("chk_s3", QStringLiteral("Использовать контекст для шаблона"), 78);
    chk_s4 = addCheck("chk_s4", QStringLiteral("Использовать имя хоста для шаблона"), 104);
    chk_s5 = addCheck("chk_s5", QStringLiteral("Использовать кодек для шаблона"), 130);

    auto addButton = [this](const char *name, const QString &caption, int y) {
        auto *button = named(new QPushButton(caption, gb_shablon), name);
        button->setFlat(true);
        button->move(8, y);
        // The captions carry extra and leading spaces; the accessible name has them collapsed.
        button->setAccessibleName(caption.simplified());
        return button;
    };
    save_shablon = addButton("save_shablon", QStringLiteral("Сохранить шаблон"), 300);
    insert_shablon = addButton("insert_shablon", QStringLiteral("Загрузить  шаблон"), 336);
    close_shablon = addButton("close_shablon", QStringLiteral(" Закрыть   шаблон"), 372);
    // Saving stays off until at least one switch is ticked.
    save_shablon->setEnabled(false);

    // The panel takes what its captions need, and at least what is left of 633.
    int inner = kWideWidth - kNarrowWidth - 24;
    // The minimum is 633 - 384 - 24 = 225. With inner 225 the box spans x 388 to 628, so
    // m_wideWidth becomes 637.
    for (QWidget *w : std::initializer_list<QWidget *>{chk_s1, chk_s2, chk_s3, chk_s4, chk_s5})
        inner = qMax(inner, w->sizeHint().width());
    for (QWidget *w : std::initializer_list<QWidget *>{chk_s1, chk_s2, chk_s3, chk_s4, chk_s5})
        w->resize(inner, 22);
    for (QWidget *w : std::initializer_list<QWidget *>{save_shablon, insert_shablon, close_shablon})
        w->resize(inner, 30);
    gb_shablon->setGeometry(kNarrowWidth + 4, 8, inner + 16, 416);
    // FormShow and shtamp_btnClick read this width in place of kWideWidth.
    m_wideWidth = gb_shablon->geometry().right() + 9;

    connect(shtamp_btn, &QPushButton::clicked, this, [this] { shtamp_btnClick(); });
    connect(save_shablon, &QPushButton::clicked, this, [this] { save_shablonClick(); });
    connect(insert_shablon, &QPushButton::clicked, this, [this] { insert_shablonClick(); });
    connect(close_shablon, &QPushButton::clicked, this, [this] { close_shablonClick(); });
}

bool Tfrm_newsip::templateMode() const
{
    return shtamp_btn->isChecked();
}

void Tfrm_newsip::shtamp_btnClick()
{
    // The click has already pressed or released the button.
    if (!templateMode()) {
        // The panel sits at x 388, past the narrow width, so narrowing the dialog hides it; the
        // height is kept.
        setFixedSize(kNarrowWidth, height());
        return;
    }
    setFixedSize(m_wideWidth, height());
    UpdateTemplateSaveButton();
}

void Tfrm_newsip::UpdateTemplateSaveButton()
{
    save_shablon->setEnabled(chk_s1->isChecked() || chk_s2->isChecked() || chk_s3->isChecked()
                             || chk_s4->isChecked() || chk_s5->isChecked());
}

void Tfrm_newsip::CollectTemplate()
{
    // Only ticked text fields overwrite the template. An unticked one keeps its earlier value, for
    // example from a loaded file. The three yes/no values below are always taken from the boxes.
    if (chk_s1->isChecked())
        m_template.password = lbe3->text();
    if (chk_s3->isChecked())
        m_template.context = Cbox->currentText();
    if (chk_s5->isChecked())
        m_template.codec = cbox1->currentText();
    if (chk_s4->isChecked())
        m_template.host = lbe4->text();
    m_template.nat = yesNo(CheckBox2->isChecked());
    m_template.canreinvite = yesNo(CheckBox1->isChecked());
    m_template.numberAsUser = yesNo(chk_s2->isChecked());
}

void Tfrm_newsip::SaveTemplate(const QString &path)
{
    QString reason;
    // On failure, reason is filled in and shown together with the path.
    if (!PeerTemplates::SaveTemplate(path, m_template, TemplateSecret::defaultKeyPath(), &reason))
        MessageBox::error(this, TextFile::withReason(QStringLiteral("Невозможно сохранить файл шаблона: ") + path, reason));
}

void Tfrm_newsip::save_shablonClick()
{
    const QString path =
        FileDialog::getSaveFileName(this, QStringLiteral("Сохранить шаблон"), QString(), kFilter, QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    // Only ticked fields count. Cancelling the question returns before CollectTemplate, so
    // m_template is unchanged.
    const bool someEmpty = (chk_s5->isChecked() && cbox1->currentText().isEmpty())
        || (chk_s3->isChecked() && Cbox->currentText().isEmpty()) || (chk_s4->isChecked() && lbe4->text().isEmpty())
        || (chk_s1->isChecked() && lbe3->text().isEmpty());
    if (someEmpty
        && !MessageBox::confirm(this, QStringLiteral("Некоторые поля пусты! Вы действительно хотите сохранить этот шаблон?")))
        return;
    CollectTemplate();
    SaveTemplate(path);
}

void Tfrm_newsip::insert_shablonClick()
{
    const QString path = FileDialog::getOpenFileName(this, QStringLiteral("Загрузить шаблон"), QString(), kFilter);
    if (!path.isEmpty())
        LoadTemplate(path);
}

void Tfrm_newsip::LoadTemplate(const QString &path)
{
    PeerTemplates::TemplateRead read;
    const bool readable = PeerTemplates::LoadTemplate(path, TemplateSecret::defaultKeyPath(), &read, nullptr);
    const QStringList &v = read.values;
    // Each line read is taken over, and a used value ticks its switch; loading never unticks one.
    if (v.size() > 0) {
        m_template.password = v[0];
        // A password that could not be decrypted also ticks the switch, even if the value read is
        // empty.
        if (!v[0].isEmpty() || read.passwordUnreadable)
            chk_s1->setChecked(true);
    }
    const QList<QPair<QString *, QCheckBox *>> texts = {
        {&m_template.context, chk_s3}, {&m_template.codec, chk_s5}, {&m_template.host, chk_s4}};
    for (qsizetype i = 1; i < v.size() && i <= texts.size(); ++i) {
        *texts[i - 1].first = v[i];
        if (!v[i].isEmpty())
            texts[i - 1].second->setChecked(true);
    }
    if (v.size() > 4) {
        m_template.nat = v[4];
        // Any value other than exactly "no" ticks NAT, an empty line included.
        if (v[4] != kNo)
            CheckBox2->setChecked(true);
    }
    if (v.size() > 5) {
        m_template.canreinvite = v[5];
        if (v[5] != kNo)
            CheckBox1->setChecked(true);
    }
    if (v.size() > 6) {
        m_template.numberAsUser = v[6];
        if (PeerTemplates::isOn(v[6]))
            chk_s2->setChecked(true);
    }
    // The values and switches taken above stay even when the file was unreadable or short; only
    // the filling of the fields is skipped.
    if (!readable || v.size() < PeerTemplates::kTemplateLines) {
        MessageBox::error(this, QStringLiteral("Невозможно открыть файл шаблона!"));
        return;
    }

    lbe3->setText(m_template.password);
    // The user field gets the number whatever chk_s2 says.
    lbe2->setText(lbe1->text());
    cbox1->setEditText(m_template.codec);
    selectContext(m_template.context);
    lbe4->setText(m_template.host);
    if (read.passwordUnreadable)
        MessageBox::warning(this, QStringLiteral("Пароль шаблона не удалось расшифровать: введите его заново"));
}

void Tfrm_newsip::close_shablonClick()
{
    // Only the template values and switches are reset; the fields and template mode stay as they
    // are. Unticking the switches disables saving through their toggled signals.
    m_template = {};
    for (QCheckBox *check : {chk_s1, chk_s2, chk_s3, chk_s4, chk_s5})
        check->setChecked(false);
}

void Tfrm_newsip::selectContext(const QString &name)
{
    // An empty name, or one that Cbox does not list (findText gives -1), leaves no selection.
    Cbox->setCurrentIndex(name.isEmpty() ? -1 : Cbox->findText(name, Qt::MatchExactly));
}

void Tfrm_newsip::showTemplate()
{
    // The number and user name are always typed anew; the other fields come from the template.
    lbe1->clear();
    lbe2->clear();
    lbe3->setText(m_template.password);
    cbox1->setEditText(m_template.codec);
    selectContext(m_template.context);
    lbe4->setText(m_template.host);
    // "no" or nothing leaves a box as it was when the dialog last closed.
    if (PeerTemplates::isOn(m_template.nat))
        CheckBox2->setChecked(true);
    if (PeerTemplates::isOn(m_template.canreinvite))
        CheckBox1->setChecked(true);
}
