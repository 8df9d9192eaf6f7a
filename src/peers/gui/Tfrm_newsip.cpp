/*
 * Runs the dialog that creates one new SIP number. The constructor builds the fields, then the
 * template panel, which needs the "Шаблон" button made by buildFields. Each showing clears the
 * fields, or fills them from the template in template mode. "Создать" checks the entries and
 * passes them as NewPeerFields to the number tab's AppendPeer. A field with a missing entry is
 * painted in the missing colour and turns white again at its next change.
 */
#include "peers/gui/Tfrm_newsip.h"

#include "app/gui/MessageBox.h"
#include "app/AppState.h"
#include "app/gui/Shell.h"
#include "app/gui/Widgets.h"
#include "peers/PeerEdits.h"
#include "peers/gui/NumberTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Widgets::named;

namespace {
// Both the narrow and the wide layout use this height; only the width changes with template mode.
constexpr int kHeight = 436;

// A drop-down list without free text shows its button colour, not its base.
void paint(QWidget *field, const QColor &color)
{
    Widgets::setFieldColor(field, color);
    const auto *combo = qobject_cast<QComboBox *>(field);
    // Cbox is never made editable, so it needs the Button role. cbox1 is editable and takes the
    // colour from setFieldColor alone.
    if (combo && !combo->isEditable()) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Active, QPalette::Button, color);
        palette.setColor(QPalette::Inactive, QPalette::Button, color);
        field->setPalette(palette);
    }
}

// Returns the line edit inside a captioned box 44 high. The callers place these boxes 48 apart: y
// 38, 86 and 134.
QLineEdit *addEdit(const char *name, const QString &caption, int y, QWidget *parent)
{
    auto *box = new LabeledEdit(name, caption, parent);
    box->setGeometry(12, y, 360, 44);
    return box->edit();
}
} // namespace

Tfrm_newsip::Tfrm_newsip(Shell *shell, NumberTab *numbers)
    : ShellDialog("frm_newsip", QStringLiteral("Создание номера"), shell->mainWindow())
    , m_shell(shell)
    , m_numbers(numbers)
{
    // buildTemplatePanel connects shtamp_btn and reads kNarrowWidth, so it must run after
    // buildFields.
    buildFields();
    buildTemplatePanel();
    setFixedSize(kNarrowWidth, kHeight);
}

void Tfrm_newsip::buildFields()
{
    shtamp_btn = named(new QPushButton(QStringLiteral("Шаблон"), this), "shtamp_btn");
    shtamp_btn->setCheckable(true);
    shtamp_btn->setGeometry(276, 8, 96, 26);

    lbe1 = addEdit("lbe1", QStringLiteral("Введите SIP Номер"), 38, this);
    lbe1->setMaxLength(int(PeerBase::kMaxNewNumberLength));
    lbe2 = addEdit("lbe2", QStringLiteral("Введите имя пользователя SIP"), 86, this);
    lbe3 = addEdit("lbe3", QStringLiteral("Введите пароль для SIP номера"), 134, this);
    // The password is capped at 10 characters and typed hidden.
    lbe3->setMaxLength(10);
    lbe3->setEchoMode(QLineEdit::Password);

    Label1 = named(new QLabel(QStringLiteral("Контекст для SIP номера"), this), "Label1");
    Label1->setGeometry(12, 184, 360, 16);
    Cbox = named(new QComboBox(this), "Cbox");
    Cbox->setGeometry(12, 202, 360, 26);
    Label1->setBuddy(Cbox);
    Cbox->setAccessibleName(Label1->text());

    Label2 = named(new QLabel(QStringLiteral("Разрешите кодек"), this), "Label2");
    Label2->setGeometry(12, 234, 360, 16);
    cbox1 = named(new QComboBox(this), "cbox1");
    // Editable so a codec outside the five items can be typed; currentText then returns the typed
    // text.
    cbox1->setEditable(true);
    cbox1->addItems({QStringLiteral("alaw"), QStringLiteral("ulaw"), QStringLiteral("g711"), QStringLiteral("g729"),
                     QStringLiteral("gsm")});
    cbox1->setGeometry(12, 252, 360, 26);
    Label2->setBuddy(cbox1);
    cbox1->setAccessibleName(Label2->text());

    lbe4 = addEdit("lbe4", QStringLiteral("Имя хоста"), 284, this);
    CheckBox1 = named(new QCheckBox(QStringLiteral("Включить переподключения (canreinvite)"), this), "CheckBox1");
    CheckBox1->setGeometry(12, 336, 360, 22);
    CheckBox2 = named(new QCheckBox(QStringLiteral("Включить поддержку NAT"), this), "CheckBox2");
    CheckBox2->setGeometry(12, 360, 360, 22);

    btn1 = named(new QPushButton(QStringLiteral("Создать"), this), "btn1");
    btn1->setGeometry(172, 394, 96, 30);
    // Enter in any field presses "Создать".
    btn1->setDefault(true);
    btn2 = named(new QPushButton(QStringLiteral("Отмена"), this), "btn2");
    btn2->setGeometry(276, 394, 96, 30);

    for (QWidget *field : std::initializer_list<QWidget *>{lbe1, lbe2, lbe3, lbe4, Cbox, cbox1})
        paint(field, Qt::white);
    // A field painted as missing turns white again at its next change.
    connect(lbe1, &QLineEdit::textChanged, this, [this] { lbe1Change(); });
    // Each of these fields resets only its own colour. lbe1 goes through lbe1Change, which can
    // also copy its text.
    for (QLineEdit *field : {lbe2, lbe3, lbe4})
        connect(field, &QLineEdit::textChanged, field, [field] { paint(field, Qt::white); });
    // Cbox changes only by selection, so it resets on an index change; cbox1 resets on typed text.
    connect(Cbox, &QComboBox::currentIndexChanged, Cbox, [this] { paint(Cbox, Qt::white); });
    connect(cbox1, &QComboBox::editTextChanged, cbox1, [this] { paint(cbox1, Qt::white); });
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
}

void Tfrm_newsip::setContexts(const QStringList &items)
{
    Cbox->clear();
    Cbox->addItems(items);
}

void Tfrm_newsip::showEvent(QShowEvent *event)
{
    ShellDialog::showEvent(event);
    FormShow();
}

void Tfrm_newsip::FormShow()
{
    // shtamp_btn keeps its state between openings, so the width is chosen anew each time.
    setFixedSize(templateMode() ? m_wideWidth : kNarrowWidth, kHeight);
    if (templateMode()) {
        showTemplate();
    } else {
        // Without a template, nothing from the last number carries over: the combos lose their
        // selection and both boxes are unticked.
        for (QLineEdit *field : {lbe1, lbe2, lbe3, lbe4})
            field->clear();
        Cbox->setCurrentIndex(-1);
        cbox1->setCurrentIndex(-1);
        cbox1->clearEditText();
        CheckBox1->setChecked(false);
        CheckBox2->setChecked(false);
    }
    // Marks of a check at the last opening are gone.
    for (QWidget *field : std::initializer_list<QWidget *>{lbe1, lbe2, lbe3, lbe4, Cbox, cbox1})
        paint(field, Qt::white);
    lbe1->setFocus();
}

void Tfrm_newsip::lbe1Change()
{
    paint(lbe1, Qt::white);
    // With the template's "number as user name" switch ticked, the user field follows the number
    // as it is typed.
    if (chk_s2->isChecked())
        lbe2->setText(lbe1->text());
}

void Tfrm_newsip::btn1Click()
{
    const AppState &s = m_shell->state();
    const QString number = lbe1->text();
    // The match is exact and case-sensitive. A duplicate does not return at once, so the empty
    // fields still get marked. For example, "101" already in the base with an empty user field
    // gives the duplicate warning, then the red user field and the empty-field warning.
    bool duplicate = false;
    // Against every number of the base, also those a filter hides.
    for (const QByteArrayView entry : s.NumberList) {
        if (QString::fromLatin1(entry) == number) {
            MessageBox::warning(this, PeerBase::newPeerProblemText(PeerBase::NewPeerProblem::Duplicate, number));
            duplicate = true;
        }
    }

    bool complete = true;
    // Combos count by currentText, so Cbox with no selection (index -1) counts as empty.
    const QList<QPair<QWidget *, QString>> fields = {
        {lbe1, lbe1->text()}, {lbe2, lbe2->text()}, {lbe3, lbe3->text()},
        {lbe4, lbe4->text()}, {Cbox, Cbox->currentText()}, {cbox1, cbox1->currentText()},
    };
    for (const auto &[field, text] : fields) {
        if (text.isEmpty()) {
            paint(field, Widgets::kMissingFieldColor);
            complete = false;
        }
    }
    if (!complete) {
        MessageBox::warning(this, PeerBase::newPeerProblemText(PeerBase::NewPeerProblem::EmptyField, number));
        return;
    }
    // The duplicate was already reported in the loop above; here it only stops the creation.
    if (duplicate)
        return;
    // A name the list would not show would be written but never listed.
    if (!PeerBase::isListableNumber(number.toLatin1())) {
        paint(lbe1, Widgets::kMissingFieldColor);
        MessageBox::warning(this, PeerBase::newPeerProblemText(PeerBase::NewPeerProblem::BadNumber, number));
        return;
    }
    // Cbox's items come from setContexts, so its index is checked against s.ContextList. When out
    // of range, the dialog stays open without a message.
    const int context = Cbox->currentIndex();
    if (context < 0 || context >= s.ContextList.size())
        return;

    NewPeerFields peer;
    peer.number = number;
    peer.user = lbe2->text();
    peer.secret = lbe3->text();
    peer.codec = cbox1->currentText();
    peer.host = lbe4->text();
    // The context is taken from ContextList by index, not from Cbox's shown text.
    peer.context = s.ContextList[context];
    peer.nat = CheckBox2->isChecked();
    peer.canreinvite = CheckBox1->isChecked();
    // The dialog closes only when AppendPeer reports success; otherwise the entries stay for
    // another try.
    if (m_numbers->AppendPeer(peer))
        accept();
}

void Tfrm_newsip::btn2Click()
{
    reject();
}
