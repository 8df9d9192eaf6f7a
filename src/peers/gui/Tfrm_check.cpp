/*
 * Dialog that checks the listed numbers in sip.conf and writes the repairs. CheckBase settles the
 * editor, reads the base and runs PeerBase::CheckBase with a progress callback. It then hands the
 * rows to CheckRowsModel, which the tree view shows and which fills the summary label. The repairs
 * are written at most once; after that the file is stored over FTP and the selected number is
 * shown again. Every close goes through done, which clears the rows, the sort and the progress,
 * and enables btn1 again.
 */
#include "peers/gui/Tfrm_check.h"

#include "app/AppState.h"
#include "app/TextFile.h"
#include "app/gui/BusyScope.h"
#include "app/gui/Icons.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "app/gui/Widgets.h"
#include "app/gui/WriteCheck.h"
#include "ftp/gui/FtpTransfers.h"
#include "history/OperationText.h"
#include "peers/PeerCheck.h"
#include "peers/gui/CheckRowsModel.h"
#include "peers/gui/PeerFiles.h"
#include "peers/gui/NumberTab.h"
#include "peers/SipDriver.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeView>

using Widgets::named;

Tfrm_check::Tfrm_check(Shell *shell, NumberTab *numbers)
    : ShellDialog("frm_check", QStringLiteral("Устранение ошибок в базе номеров SIP"), shell->mainWindow())
    , m_shell(shell)
    , m_numbers(numbers)
    , m_rows(new CheckRowsModel(this))
{
    Image1 = named(new QLabel(this), "Image1");
    Image1->setPixmap(Icons::pixmap(Icons::CheckBase, 48));
    Image1->setGeometry(8, 8, 48, 48);
    Label1 = named(new QLabel(QStringLiteral("Прогресс проверки"), this), "Label1");
    Label1->setGeometry(66, 10, 250, 18);
    pBar1 = named(new QProgressBar(this), "pBar1");
    pBar1->setGeometry(66, 32, 250, 20);
    // An empty range would draw Qt's busy animation: at rest the bar is empty.
    pBar1->setRange(0, 1);
    pBar1->setValue(0);
    pBar1->setAccessibleName(Label1->text());
    btn1 = named(new QPushButton(QStringLiteral("Проверка"), this), "btn1");
    btn1->setGeometry(332, 8, 100, 28);
    btn2 = named(new QPushButton(QStringLiteral("Закрыть"), this), "btn2");
    btn2->setGeometry(332, 40, 100, 28);

    Label2 = named(new QLabel(QStringLiteral("Информация"), this), "Label2");
    Label2->setGeometry(8, 76, 90, 18);
    Bevel1 = named(new QFrame(this), "Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(100, 84, 332, 2);

    Label3 = named(new QLabel(this), "Label3");
    Label3->setGeometry(8, 98, 424, 18);
    ListINfo = named(new QTreeView(this), "ListINfo");
    ListINfo->setGeometry(8, 118, 424, 282);
    ListINfo->setRootIsDecorated(false);
    ListINfo->setItemsExpandable(false);
    ListINfo->setUniformRowHeights(true);
    ListINfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListINfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListINfo->setAccessibleName(Label2->text());
    ListINfo->setModel(m_rows);
    ListINfo->header()->setStretchLastSection(false);
    // One width per model column; the array must hold CheckRowsModel::ColumnCount entries.
    const int widths[] = {80, 80, 80, 100};
    for (int c = 0; c < CheckRowsModel::ColumnCount; ++c)
        ListINfo->setColumnWidth(c, widths[c]);
    // Rows come in the list's order; a click on a column's title sorts by it.
    ListINfo->header()->setSortIndicator(-1, Qt::AscendingOrder);
    ListINfo->setSortingEnabled(true);
    // The summary label follows both a new check and rows changed afterwards, such as when they
    // are marked unsaved.
    connect(m_rows, &QAbstractItemModel::modelReset, this, [this] { Label3->setText(m_rows->summary()); });
    connect(m_rows, &QAbstractItemModel::dataChanged, this, [this] { Label3->setText(m_rows->summary()); });
    setFixedSize(440, 408);

    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(btn2, &QPushButton::clicked, this, [this] { btn2Click(); });
    connect(ListINfo, &QTreeView::activated, this, [this](const QModelIndex &index) { ListINfoActivated(index.row()); });
}

void Tfrm_check::btn1Click()
{
    CheckBase();
}

void Tfrm_check::btn2Click()
{
    close();
}

// Closing by Закрыть, Esc or the title bar ends in done, so FormClose runs on every close.
void Tfrm_check::done(int result)
{
    FormClose();
    ShellDialog::done(result);
}

void Tfrm_check::FormClose()
{
    m_rows->clear();
    // Clears any sort the user chose, so the next check's rows appear in list order.
    ListINfo->header()->setSortIndicator(-1, Qt::AscendingOrder);
    btn1->setEnabled(true);
    pBar1->setValue(0);
}

void Tfrm_check::ListINfoActivated(int row)
{
    const QString details = m_rows->details(row);
    // Rows without details do nothing on activation.
    if (details.isEmpty())
        return;
    // A failure row's details go to an error box; other rows get an information box headed by the
    // number from their Number column.
    if (m_rows->isFailure(row)) {
        MessageBox::error(this, details);
        return;
    }
    const QString number = m_rows->index(row, CheckRowsModel::Number).data().toString();
    MessageBox::information(this, QStringLiteral("Номер ") + number + QStringLiteral("\n") + details);
}

void Tfrm_check::CheckBase()
{
    // The number is shown again afterwards: unapplied text is settled first,
    // so that applying it later cannot undo the repairs.
    if (!m_numbers->settleUnappliedEdit())
        return;
    // btn1 stays disabled after the run; only FormClose enables it again, so each opening allows
    // one check.
    btn1->setEnabled(false);
    AppState &s = m_shell->state();
    const PeerBase::NumberList numbers = m_numbers->listedNumbers();
    // At least 1 as the maximum: a range of 0..0 would show the busy animation for an empty list.
    pBar1->setRange(0, int(qMax<qsizetype>(numbers.size(), 1)));
    pBar1->setValue(0);

    const BusyScope busy;
    BusyScope::keepPainting();
    PeerBase::LoadedBasePtr loaded;
    // An empty list reads nothing and checks against an empty ParsedBase.
    if (!numbers.isEmpty()) {
        loaded = PeerFiles::readBase(this, s.SipFileName);
        if (!loaded)
            return;
    }
    QElapsedTimer painted;
    painted.start();
    PeerBase::BaseCheck check = PeerBase::CheckBase(loaded ? loaded->base : PeerBase::ParsedBase(), numbers,
                                                    [this, &painted](qsizetype done) {
                                                        pBar1->setValue(int(done));
                                                        // Repaints at most every 40 ms while the callback
                                                        // updates the bar, so the window stays live without
                                                        // painting on every number.
                                                        if (painted.elapsed() >= 40) {
                                                            BusyScope::keepPainting();
                                                            painted.restart();
                                                        }
                                                    });
    QList<QByteArray> repaired;
    // Repaired numbers are collected while check still owns its rows; it is moved into the model a
    // few lines below.
    for (const PeerBase::PeerCheck &row : check.rows) {
        if (row.repaired())
            repaired.append(check.number(row).toByteArray());
    }
    // needsWrite and edits are copied out before check is moved away.
    const bool needsWrite = check.needsWrite;
    const PeerBase::LineEdits edits = check.edits;
    // Without a read base, the encoding last recorded in the state is used for the rows.
    m_rows->setCheck(std::move(check), loaded ? loaded->encoding : s.SipEncoding);
    BusyScope::keepPainting();

    DataWrite::Outcome outcome;
    if (needsWrite) {
        QString reason;
        const DataWrite::Request request = dataWrite(s, s.SipFileName, SipDrivers::fileKind(s.Settings.sipDriver),
                                                     OperationText::check(repaired.size()), repaired);
        if (!PeerFiles::storeBase(this, request, loaded->base, edits, &reason, &outcome)) {
            // Nothing was stored: the rows say so, the last one says why, and
            // so does the box every failed write gets (a refused one has had
            // its box with the errors).
            m_rows->markUnsaved();
            const int row =
                m_rows->addFailure(PeerBase::checkWriteFailedText(BareFileName(s.SipFileName), reason));
            // The failure row spans every column, so its text is not cut to the first column's
            // width.
            ListINfo->setFirstColumnSpanned(row, {}, true);
            ListINfo->scrollToBottom();
            if (!outcome.refused())
                MessageBox::error(this, TextFile::cannotWrite(BareFileName(s.SipFileName), reason));
            // Returns before the FTP step and before the number is shown again: the file is as it
            // was.
            return;
        }
    }
    loaded.reset(); // showing the number again uses the written base
    m_shell->ftp().storeWritten(s.SipFileName);
    // Shows the selected number again from the base just written, with its repairs.
    m_numbers->showSelectedPeer();
    WriteCheck::showSummary(m_shell, outcome, s.SipFileName);
}
