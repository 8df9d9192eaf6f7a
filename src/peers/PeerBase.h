#pragma once

#include <QByteArray>
#include <QList>

// Reading sip.conf: the numbers it holds and the section of one number.
namespace PeerBase {

// Every number header's name, in file order, duplicates kept.
QList<QByteArray> numbersIn(const QList<QByteArray> &lines);

struct PeerSections {
    // "[number]" and then the section's lines that are neither blank nor
    // comments, for every section headed by the number, in file order.
    QList<QByteArray> peerText;
    // The context value of each context line met, in order; the last one is
    // what the window shows.
    QList<QByteArray> contexts;
};

PeerSections collectPeer(const QList<QByteArray> &lines, const QByteArray &number);

} // namespace PeerBase
