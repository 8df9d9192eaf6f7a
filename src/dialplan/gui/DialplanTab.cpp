#include "dialplan/gui/DialplanTab.h"

#include "app/DisplayText.h"
#include "app/TextFile.h"
#include "app/gui/Icons.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Tfrm.h"
#include "app/gui/Widgets.h"
#include "dialplan/DialplanRules.h"
#include "dialplan/gui/DialplanEditor.h"
#include "peers/gui/PeersTab.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using Widgets::named;

DialplanTab::DialplanTab(Tfrm *frm)
    : QWidget(frm)
    , m_frm(frm)
{
    setObjectName(QStringLiteral("TB2"));

    ToolBar1 = Widgets::makeToolBar("ToolBar1", this);
    ToolButton9 = Widgets::addToolButton(ToolBar1, "ToolButton9", Icons::icon(Icons::Save),
                                         QStringLiteral("Сохранить изменения в файл"), {});
    ToolButton9->setEnabled(false);
    ToolButton10 = Widgets::addToolButton(ToolBar1, "ToolButton10", Icons::icon(Icons::EditMode),
                                          QStringLiteral("Режим редактирования"), {}, true);
    Widgets::addSeparator(ToolBar1, "ToolButton11");
    ToolButton23 = Widgets::addToolButton(ToolBar1, "ToolButton23", Icons::icon(Icons::GoToContext), {},
                                          QStringLiteral("Панель перехода к контексту"));
    Widgets::addSeparator(ToolBar1, "ToolButton27");
    ToolButton28 = Widgets::addToolButton(ToolBar1, "ToolButton28", Icons::icon(Icons::Dialplan), {},
                                          QStringLiteral("Подсветка синтаксиса"), true);

    Panel2 = Widgets::makeSideStrip("Panel2", "Image4", Icons::pixmap(Icons::Dialplan, 48), this);

    pnl_memo = named(new QWidget(this), "pnl_memo");
    ExtMemo = named(new DialplanEditor(pnl_memo), "ExtMemo");
    ExtMemo->setAccessibleName(QStringLiteral("План набора"));

    find_panel = named(new QFrame(pnl_memo), "find_panel");
    lb_cname = named(new QLabel(QStringLiteral("Перейти к контексту"), find_panel), "lb_cname");
    context_box = named(new QComboBox(find_panel), "context_box");
    context_box->setMinimumWidth(220);
    lb_cname->setBuddy(context_box);
    SpeedButton1 = named(new QToolButton(find_panel), "SpeedButton1");
    SpeedButton1->setArrowType(Qt::UpArrow);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setAccessibleName(QStringLiteral("Предыдущий контекст"));
    SpeedButton1->setEnabled(false);
    SpeedButton2 = named(new QToolButton(find_panel), "SpeedButton2");
    SpeedButton2->setArrowType(Qt::DownArrow);
    SpeedButton2->setAutoRaise(true);
    SpeedButton2->setAccessibleName(QStringLiteral("Следующий контекст"));
    auto *findLayout = new QHBoxLayout(find_panel);
    findLayout->setContentsMargins(4, 2, 4, 2);
    findLayout->addWidget(lb_cname);
    findLayout->addWidget(context_box);
    findLayout->addWidget(SpeedButton1);
    findLayout->addWidget(SpeedButton2);
    findLayout->addStretch();
    find_panel->hide();

    auto *memoLayout = new QVBoxLayout(pnl_memo);
    memoLayout->setContentsMargins(0, 0, 0, 0);
    memoLayout->setSpacing(0);
    memoLayout->addWidget(ExtMemo, 1);
    memoLayout->addWidget(find_panel);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(Panel2);
    body->addWidget(pnl_memo, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addLayout(body, 1);
}

bool DialplanTab::LoadContextList()
{
    AppState &s = m_frm->state();
    if (!TextFile::isExistingFile(s.DialplanFileName))
        return false;

    s.ContextCount = 0;
    ExtMemo->clearText();
    s.ContextList.clear();

    QByteArray data;
    QString reason;
    if (!TextFile::readAll(s.DialplanFileName, &data, &reason)) {
        MessageBox::error(m_frm,
                          TextFile::withReason(QStringLiteral("Не удается открыть файл: ") + s.DialplanFileName, reason));
        return false;
    }
    s.DialplanEncoding = DisplayText::detect(data);
    s.ContextList = DialplanRules::contextNames(TextFile::splitLines(data));
    s.ContextCount = int(s.ContextList.size());

    QStringList items;
    items.reserve(s.ContextList.size());
    for (const QByteArray &name : std::as_const(s.ContextList))
        items.append(DisplayText::decode(name, s.DialplanEncoding));

    // The program's own filling and selection: the user's handlers stay quiet.
    PeersTab *peers = m_frm->peersTab;
    for (QComboBox *box : {peers->ComboBox1, context_box, peers->filterbox}) {
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(items.isEmpty() || box == peers->filterbox ? -1 : 0);
    }

    ExtMemo->setFileBytes(data);
    return true;
}
