#pragma once

#include "app/DataWrite.h"
#include "migration/Migration.h"

#include <QString>

// Writing a migration plan: pjsip.conf first (a refused write stops there:
// nothing else changes), then sip.conf without the moved numbers, then the
// dialplan's rewritten lines. Each file through DataWrite::commit, so the
// check and the history see every one.
namespace MigrationWrite {

struct Paths {
    QString pjsip;
    QString sip;
    QString dialplan;
};

struct File {
    QString path;
    bool attempted = false;
    DataWrite::Outcome outcome;
};

struct Result {
    File pjsip, sip, dialplan;
    // The first file that was not written, with its reason; empty when all were.
    QString failure;
    bool ok() const { return failure.isEmpty(); }
};

// "Перенос в PJSIP: 3 номера (101, 102, 103)"
QString operationText(const Migration::Plan &plan);

// previousPjsip/Sip/Dialplan: the contents the plan was made from. request:
// what every write says besides its path and kind (the window's history
// place, the origin); its operation and numbers are set here.
Result write(const Migration::Plan &plan, const Paths &paths, QByteArrayView previousPjsip,
             QByteArrayView previousSip, QByteArrayView previousDialplan,
             const DataWrite::Request &request = {});

} // namespace MigrationWrite
