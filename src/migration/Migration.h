#pragma once

#include "migration/DialplanRefs.h"
#include "peers/ParsedBase.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Moving numbers from sip.conf to pjsip.conf: what each number becomes, what
// is not carried over, what stands in the way, and the new content of each
// file. A plan only; the caller writes the files (DataWrite::commit).
namespace Migration {

struct ReportLine {
    QByteArray number;
    QByteArray key;
    QString note;
    int line = -1; // sip.conf line (from 0), -1 when the key has none
};

struct NumberPlan {
    QByteArray number;
    int line = -1;          // the header of its first section in sip.conf
    QByteArray sipText;     // its sections as sip.conf has them
    QByteArray pjsipText;   // the sections it becomes (its new templates first)
    QList<ReportLine> report;
    // Sections of the target that have its name ("строка 12: [101]"): the
    // number is not moved while there are any.
    QStringList conflicts;
    bool moved() const { return conflicts.isEmpty(); }
};

struct Options {
    QList<QByteArray> numbers; // in the order asked; empty: every number
    bool remove = false;           // take the moved numbers out of sip.conf
    bool rewriteDialplan = false;  // rewrite the dialplan references that map
};

struct Plan {
    QList<NumberPlan> numbers;
    QStringList notFound;         // asked numbers sip.conf does not hold
    QList<QByteArray> reusedTemplates; // PJSIP templates the target has already
    QByteArray appended;          // what pjsip.conf gets at its end
    QByteArray pjsip;             // its whole new content
    // A character of the moved text the target's encoding cannot hold (the
    // text is then appended in sip.conf's encoding).
    QString encodingProblem;
    bool sipChanged = false;
    QByteArray sip;               // sip.conf after removing the moved numbers
    QList<DialplanRefs::Ref> dialplanRefs; // of the moved numbers
    bool dialplanChanged = false;
    QByteArray dialplan;          // the dialplan with the references rewritten

    QList<ReportLine> report() const;
    int movedCount() const;
};

// sip: sip.conf's base; pjsip: the target's content (empty when there is
// none yet); dialplan: extensions.conf's content (may be empty).
Plan plan(const PeerBase::ParsedBase &sip, QByteArrayView pjsip, QByteArrayView dialplan, const Options &options);

} // namespace Migration
