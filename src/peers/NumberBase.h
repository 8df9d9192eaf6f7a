#pragma once

#include "peers/CheckReport.h"
#include "peers/MassSwitch.h"
#include "peers/NumberList.h"
#include "peers/ParsedBase.h"
#include "peers/PeerBase.h"
#include "peers/PeerCheck.h"
#include "peers/PeerEdits.h"
#include "peers/SipDriver.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace Pjsip {
class Model;
}

// The number base of either driver behind one interface: the tab, its
// dialogs and vestaro-cli call these functions whatever the driver; each
// hands the work to the driver's own rules (sip.conf's in PeerEdits,
// PeerCheck, MassSwitch, NumberTools; pjsip.conf's in Pjsip*).
namespace PeerBase {

class NumberBase
{
public:
    NumberBase() = default;
    NumberBase(ParsedBase parsed, SipDriver driver);

    const ParsedBase &parsed() const { return m_parsed; }
    QByteArrayView data() const { return m_parsed.data(); }
    SipDriver driver() const { return m_driver; }
    bool isPjsip() const { return m_driver == SipDriver::Pjsip; }
    // pjsip.conf's objects, read on first use (PJSIP only); shared by copies.
    const Pjsip::Model &pjsip() const;

    // The numbers, in the order of their first section: sip.conf's number
    // headers (duplicates kept), pjsip.conf's endpoints named by a number.
    NumberList numbers() const;

private:
    struct ModelSlot;
    ParsedBase m_parsed;
    SipDriver m_driver = SipDriver::ChanSip;
    std::shared_ptr<ModelSlot> m_model;
};

// The number's text and context as the number tab shows them. In pjsip.conf
// the text is every section of the number's objects (endpoint, auths, aors,
// identifies, their additions) with its header as the file has it, and the
// context is the endpoint's own or its templates'.
PeerSections collectPeer(const NumberBase &base, QByteArrayView number);

ContextChange ChangePeerContext(const NumberBase &base, QByteArrayView number, const QByteArray &context);
SectionChange ReplacePeerSection(const NumberBase &base, QByteArrayView number, const QList<QByteArray> &edited);

enum class DeleteOutcome {
    Deleted,
    NotFound, // no such number
    Inherited, // (pjsip.conf) a section left behind copies one of the number's (`header`)
    InComment, // (pjsip.conf) a line to remove holds a block comment's mark the removal cannot keep
};
struct PeerDeletion {
    DeleteOutcome outcome = DeleteOutcome::NotFound;
    LineEdits edits;
    QByteArray header; // the section that copies, as its header reads
    qsizetype line = -1;
};
PeerDeletion DeletePeer(const NumberBase &base, QByteArrayView number);

PeerAppend AppendPeer(const NumberBase &base, const NewPeer &peer);

MassSwitch SwitchContextByList(const NumberBase &base, const NumberList &numbers, const QByteArray &context,
                               const Progress &progress = {});
NumberList FilterByContext(const NumberBase &base, const NumberList &numbers, QByteArrayView context);
NumberList FilterByContext(const NumberBase &base, QByteArrayView context);

// A check of sip.conf's numbers as a report.
std::shared_ptr<const CheckReport> chanSipReport(BaseCheck check);

std::shared_ptr<const CheckReport> CheckBase(const NumberBase &base, const NumberList &numbers,
                                             const CheckOptions &options = {}, const Progress &progress = {});

// The number whose sections hold the line (index from 0): in sip.conf the
// number's own section, in pjsip.conf a section of one of its objects named
// by the number (endpoint, its auth or aor of that name). Empty: none.
QByteArray numberAtLine(const NumberBase &base, qsizetype line);

// The texts of the refusals, for a box or standard error.
QString sectionRefusalText(const SectionChange &change, const QString &number);
QString deletionRefusalText(const PeerDeletion &deletion, const QString &number);

} // namespace PeerBase
