#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The properties that the fuzz targets check on arbitrary input. Each check
// returns an empty text when the property holds and says what broke when it
// does not. The fuzz targets abort on a broken property; the test suite runs
// the same checks over the committed inputs.
namespace FuzzChecks {

using Check = QString (*)(const QByteArray &data);

struct Target {
    const char *name;
    Check check;
};

// Every fuzz target, by name.
const QList<Target> &targets();
Check find(const QByteArray &name);

// The checks, one per parser of outside input.
QString sipRules(const QByteArray &data);
QString sipOperations(const QByteArray &data);
QString pjsipOperations(const QByteArray &data);
QString peerTemplate(const QByteArray &data);
QString dialplanContexts(const QByteArray &data);
QString dialplanTokens(const QByteArray &data);
QString settingsFile(const QByteArray &data);
QString amiConfigFile(const QByteArray &data);
QString amiLines(const QByteArray &data);
QString ftpReplies(const QByteArray &data);
QString ftpListings(const QByteArray &data);
QString configCheck(const QByteArray &data);

} // namespace FuzzChecks

// A property that does not hold ends the check with its description.
#define FUZZ_EXPECT(condition, what)                                                                             \
    do {                                                                                                         \
        if (!(condition))                                                                                        \
            return QStringLiteral(what);                                                                         \
    } while (false)
