#include "ami/gui/AmiTab.h"

#include "app/gui/Icons.h"
#include "app/gui/Tfrm.h"
#include "app/gui/Widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using Widgets::named;

AmiTab::AmiTab(Tfrm *frm)
    : QWidget(frm)
    , m_frm(frm)
{
    setObjectName(QStringLiteral("TabSheet2"));

    ToolBar2 = Widgets::makeToolBar("ToolBar2", this);
    ToolButton1 = Widgets::addToolButton(ToolBar2, "ToolButton1", Icons::icon(Icons::AmiDisconnected), {},
                                         QStringLiteral("Подключиться к AMI"), true);
    Widgets::addSeparator(ToolBar2, "ToolButton16");
    ToolButton19 = Widgets::addToolButton(ToolBar2, "ToolButton19", Icons::icon(Icons::CommandLine), {},
                                          QStringLiteral("Командная строка"), true);
    ToolButton19->setEnabled(false);
    Widgets::addSeparator(ToolBar2, "ToolButton20");

    ReloadPop = named(new QMenu(this), "ReloadPop");
    MenuItem1 = ReloadPop->addAction(QStringLiteral("Перегрузить план набора"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem2 = ReloadPop->addAction(QStringLiteral("Перегрузить SIP номера"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    MenuItem3 = ReloadPop->addAction(QStringLiteral("Перегрузить Asterisk"));
    MenuItem3->setObjectName(QStringLiteral("MenuItem3"));

    ToolButton21 = Widgets::addToolButton(ToolBar2, "ToolButton21", Icons::icon(Icons::Reload), {},
                                          QStringLiteral("Перегрузить Asterisk"));
    ToolButton21->setText(QStringLiteral("Перегрузить Asterisk"));
    ToolButton21->setMenu(ReloadPop);
    ToolButton21->setPopupMode(QToolButton::MenuButtonPopup);
    ToolButton21->setEnabled(false);
    Widgets::addSeparator(ToolBar2, "ToolButton8");
    ToolButton22 = Widgets::addToolButton(ToolBar2, "ToolButton22", Icons::icon(Icons::Settings), {},
                                          QStringLiteral("Настройки подключения AMI"));

    AMITerminal = named(new QPlainTextEdit(this), "AMITerminal");
    AMITerminal->setReadOnly(true);
    AMITerminal->setFrameShape(QFrame::NoFrame);
    AMITerminal->setAccessibleName(QStringLiteral("Терминал AMI"));

    AMIPanel = named(new QWidget(this), "AMIPanel");
    AMIPanel->setFixedHeight(50);
    Label4 = named(new QLabel(QStringLiteral("Введите команду CLI>"), AMIPanel), "Label4");
    Label4->move(5, 2);
    AMICommand = named(new QComboBox(AMIPanel), "AMICommand");
    AMICommand->setEditable(true);
    AMICommand->setGeometry(5, 20, 600, 26);
    Label4->setBuddy(AMICommand);
    AMIPanel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar2);
    layout->addWidget(AMITerminal, 1);
    layout->addWidget(AMIPanel);
}

void AmiTab::closeConnection()
{
}

bool AmiTab::isConnected() const
{
    return false;
}

void AmiTab::applyLayout(int W, int H)
{
    Q_UNUSED(H);
    AMICommand->resize(qMax(0, W - 15), AMICommand->height());
}
