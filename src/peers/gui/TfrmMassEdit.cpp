/*
 * Dialog that switches a list file's numbers to one chosen context. prepare fills cbox1 with the
 * shown names and m_contexts with the dialplan names, matched by index. btn1Click checks the
 * input, settles any unapplied edit and calls SwitchContextByList. That method reads the list and
 * sip.conf, lets PeerBase::SwitchContextByList decide each number's outcome and the line edits,
 * writes at most once, and logs one line per number. After a successful write it stores the file
 * over FTP, reloads the shell's data and shows the write check's summary.
 */
#include "peers/gui/TfrmMassEdit.h"

#include "app/AppState.h"
#include "app/ByteBuffer.h"
#include "app/TextFile.h"
#include "app/gui/BusyScope.h"
#include "app/gui/FileDialog.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "app/gui/Widgets.h"
#include "app/gui/WriteCheck.h"
#include "ftp/gui/FtpTransfers.h"
#include "history/OperationText.h"
#include "peers/MassSwitch.h"
#include "peers/gui/PeerFiles.h"
#include "peers/gui/NumberTab.h"
#include "peers/gui/RunLog.h"
#include "peers/SipDriver.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <memory>

using Widgets::named;

TfrmMassEdit::TfrmMassEdit(Shell *shell, NumberTab *numbers)
    : ShellDialog("frmMassEdit", QStringLiteral("Обработка номеров"), shell->mainWindow())
    , m_shell(shell)
    , m_numbers(numbers)
{
    auto *listEdit = new LabeledEdit("lbed1", QStringLiteral("Укажите список на обработку"), this);
    listEdit->setGeometry(8, 8, 360, 44);
    lbed1 = listEdit->edit();
    broswbtn = named(new QToolButton(this), "broswbtn");
    broswbtn->setText(QStringLiteral("..."));
    broswbtn->setAccessibleName(QStringLiteral("Выбрать файл списка"));
    broswbtn->setGeometry(372, 26, 28, 26);

    lbl1 = named(new QLabel(QStringLiteral("Укажите контекст "), this), "lbl1");
    lbl1->setGeometry(8, 58, 360, 18);
    cbox1 = named(new QComboBox(this), "cbox1");
    cbox1->setGeometry(8, 78, 360, 26);
    lbl1->setBuddy(cbox1);
    cbox1->setAccessibleName(QStringLiteral("Укажите контекст"));

    mem = named(new RunLog(this), "mem");
    mem->setAccessibleName(QStringLiteral("Журнал обработки"));
    mem->setGeometry(8, 112, 392, 220);
    PBar = named(new QProgressBar(this), "PBar");
    PBar->setGeometry(8, 338, 392, 18);
    PBar->hide();

    btn1 = named(new QPushButton(QStringLiteral("Старт"), this), "btn1");
    btn1->setGeometry(194, 362, 100, 28);
    btn2 = named(new QPushButton(QStringLiteral("Закрыть"), this), "btn2");
    btn2->setGeometry(300, 362, 100, 28);
    setFixedSize(408, 398);

    connect(broswbtn, &QToolButton::clicked, this, [this] { broswbtnClick(); });
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
}

void TfrmMassEdit::prepare(const QStringList &shown, const QList<QByteArray> &contexts)
{
    cbox1->clear();
    cbox1->addItems(shown);
    // m_contexts must stay parallel to cbox1's items: the chosen index selects the context written
    // to the file.
    m_contexts = contexts;
    lbed1->clear();
    // No context is preselected, so btn1Click refuses a run until one is chosen.
    cbox1->setCurrentIndex(-1);
    mem->clear();
    btn1->setEnabled(true);
    btn2->setEnabled(true);
    PBar->hide();
}

void TfrmMassEdit::broswbtnClick()
{
    const QString path = FileDialog::getOpenFileName(this, QStringLiteral("Список номеров"), QString(),
                                                     QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"));
    if (!path.isEmpty())
        lbed1->setText(path);
}

void TfrmMassEdit::btn1Click()
{
    const int index = cbox1->currentIndex();
    // The index is checked against m_contexts too, since the two lists passed to prepare need not
    // be the same length.
    if (lbed1->text().isEmpty() || index < 0 || index >= m_contexts.size()) {
        MessageBox::error(this, QStringLiteral("Вы указали не все данные!"));
        return;
    }
    // The reload at the end replaces the number's text in the editor.
    if (!m_numbers->settleUnappliedEdit())
        return;
    // Closing is blocked during the run; btn1Click then re-enables it and hides the bar whichever
    // way the run ended.
    btn2->setEnabled(false);
    const bool completed = SwitchContextByList(lbed1->text(), m_contexts[index]);
    btn2->setEnabled(true);
    PBar->hide();
    // One completed run per opening.
    btn1->setEnabled(!completed);
}

void TfrmMassEdit::btn2Click()
{
    close();
}

void TfrmMassEdit::log(const QStringList &lines)
{
    mem->appendLines(lines);
}

bool TfrmMassEdit::SwitchContextByList(const QString &path, const QByteArray &context)
{
    ByteBuffer listFile;
    QString reason;
    qsizetype textStart = 0;
    // Numbers and the encoding are taken only from textStart on.
    if (!TextFile::readAll(path, &listFile, &reason) || !TextFile::textStart(listFile.view(), &textStart, &reason)) {
        MessageBox::error(this, TextFile::cannotRead(path, reason));
        return false;
    }
    const QByteArrayView listText = listFile.view().sliced(textStart);
    const PeerBase::NumberList numbers = PeerBase::NumberList::fromLines(listText);
    // The numbers as the list file spells them, in its own encoding.
    const DisplayText::Encoding listEncoding = DisplayText::detect(listText);
    listFile = ByteBuffer();
    const BusyScope busy;
    AppState &s = m_shell->state();
    const qsizetype count = numbers.size();
    log(PeerBase::MassSwitchLog::opening(path, cbox1->currentText(), count));
    // count-1 as the maximum, never below 0: an empty list gives the range 0..0.
    PBar->setRange(0, int(qMax<qsizetype>(count - 1, 0)));
    PBar->setValue(0);
    PBar->show();
    BusyScope::keepPainting();

    PeerBase::LoadedBasePtr loaded;
    // An empty list reads no sip.conf; the switch then runs against an empty base and yields no
    // edits.
    if (count > 0) {
        loaded = PeerFiles::readBase(this, s);
        if (!loaded)
            return false;
    }
    const PeerBase::MassSwitch result =
        PeerBase::SwitchContextByList(loaded ? loaded->base : PeerBase::NumberBase(), numbers, context);
    // Written before the numbers are logged, so that their lines say whether
    // the change was stored.
    QList<QByteArray> changed;
    // outcomes is parallel to numbers by index; only Changed numbers go into the history record.
    for (qsizetype i = 0; i < count; ++i) {
        if (result.outcomes[i] == PeerBase::ContextOutcome::Changed)
            changed.append(numbers[i].trimmed().toByteArray());
    }
    DataWrite::Outcome outcome;
    // With no edits nothing is written and saved is true. Edits need at least one number, and then
    // loaded was read, so loaded is dereferenced only when it is set.
    const bool saved = result.edits.isEmpty()
        || PeerFiles::storeBase(this,
                                dataWrite(s, s.SipFileName, SipDrivers::fileKind(s.Settings.sipDriver),
                                          OperationText::massSwitch(changed.size(), context, loaded->encoding),
                                          changed),
                                loaded->base, result.edits, &reason, &outcome);

    // One line a number, each made only when it is shown or copied.
    const auto lines =
        std::make_shared<const PeerBase::MassSwitchLog::NumberLines>(numbers, result.outcomes, listEncoding, saved);
    mem->appendMade(lines->size(), [lines](qsizetype i) { return lines->line(i); }, lines->longest());
    if (count > 0)
        PBar->setValue(int(count - 1));
    BusyScope::keepPainting();
    if (!saved) {
        // In place of the closing line: nothing was stored, the file is as it was.
        const QString name = BareFileName(s.SipFileName);
        // The write failure stands as the last log line, after every number's line.
        log({PeerBase::MassSwitchLog::writeFailed(name, reason)});
        // A refused write has had its box with the errors.
        if (!outcome.refused())
            MessageBox::error(this, TextFile::cannotWrite(name, reason));
        return false;
    }
    log({PeerBase::MassSwitchLog::closing()});
    loaded.reset(); // the reload keeps the written base; the old one can go
    // Reached after a write or when no write was needed; then the FTP step, the reload and the
    // summary follow.
    m_shell->ftp().storeWritten(s.SipFileName);
    btn2->setEnabled(true);
    PBar->hide();
    // The reload replaces the editor's text, which is why btn1Click settles unapplied edits first.
    m_shell->LoadDataFiles();
    WriteCheck::showSummary(m_shell, outcome, s.SipFileName);
    return true;
}
