#pragma once

#include "peers/NumberList.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What the new-number dialog collected: the typed texts, and the context as
// the bytes the dialplan holds for it.
struct NewPeerFields {
    QString number;
    QString user;
    QString secret;
    QString codec;
    QString host;
    QByteArray context;
    bool nat = false;
    bool canreinvite = false;
};

// What the number tab's dialogs ask of the tab.
class NumberTab
{
public:
    virtual ~NumberTab() = default;

    // Asks about unapplied text of the number editor; false when the user
    // chose Отмена. Without canCancel only Применить and Не применять are offered.
    virtual bool settleUnappliedEdit(bool canCancel = true) = 0;
    // The numbers the list shows, in order.
    virtual PeerBase::NumberList listedNumbers() const = 0;
    // Shows the selected number again, read afresh (nothing when none is selected).
    virtual void showSelectedPeer() = 0;
    // Appends the new number's section, reloads and shows it; false (after
    // telling the user why) when nothing was written.
    virtual bool AppendPeer(const NewPeerFields &fields) = 0;
};
