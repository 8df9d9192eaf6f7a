/*
 * Compares what a config file expects of a number or a dialplan context with the exchange's
 * answer, giving one Difference per disagreement. For chan_sip the number's fields are checked
 * against the single response message; for PJSIP against the EndpointDetail event of that name,
 * then each expected aor and auth against its own detail event. A context is checked by whether
 * each of its entries appears among the listed extension and priority pairs. A failed answer gives
 * one Difference saying the thing is missing or unanswered.
 */
#include "verify/Comparison.h"

#include <QSet>

namespace Verify {

namespace {

QByteArray absence(const ExchangeAnswer &answer)
{
    // lost means no reply came at all; otherwise the exchange answered with an error.
    return answer.lost ? QByteArray(kNoAnswer) : QByteArray(kAbsent);
}

void compareFields(const QByteArray &subject, const QByteArray &prefix, const Fields &file, const AmiMessage &exchange,
                   QList<Difference> *out)
{
    // Only fields the file names are checked; extra fields the exchange reports are ignored, and
    // one it omits compares as empty.
    for (const auto &[field, value] : file) {
        const QByteArray reported = exchange.value(field);
        if (reported != value)
            out->append({subject, prefix + field, value, reported});
    }
}

// The event of that type and object name among the answer's events.
const AmiMessage *objectEvent(const ExchangeAnswer &answer, const QByteArray &event, const QByteArray &name)
{
    for (const AmiMessage &m : answer.events) {
        if (m.event() == event && m.value("ObjectName") == name)
            return &m;
    }
    return nullptr;
}

void compareObjects(const QByteArray &number, const char *type, const char *event,
                    const QList<ExpectedObject> &objects, const ExchangeAnswer &answer, QList<Difference> *out)
{
    for (const ExpectedObject &o : objects) {
        // For type "aor" and name "101" the label is "aor 101" and field names are prefixed "aor
        // 101 ".
        const QByteArray label = QByteArray(type) + ' ' + o.name;
        const AmiMessage *reported = objectEvent(answer, event, o.name);
        if (!reported) {
            // Named in the file but not running: said whether or not the file
            // has a section for it (without one the exchange cannot have it).
            out->append({number, label, o.inFile ? QByteArray(kPresent) : QByteArray(kAbsent), kAbsent});
            continue;
        }
        compareFields(number, label + ' ', o.fields, *reported, out);
    }
}

} // namespace

QList<Difference> compareNumber(ExchangeForm::Driver driver, const ExpectedNumber &file, const ExchangeAnswer &answer)
{
    QList<Difference> out;
    if (!answer.ok) {
        out.append({file.number, "номер", kPresent, absence(answer)});
        return out;
    }
    if (driver == ExchangeForm::Driver::ChanSip) {
        compareFields(file.number, {}, file.fields, answer.response, &out);
        return out;
    }
    // A Success answer without this endpoint's detail event still counts as the number being
    // absent.
    const AmiMessage *endpoint = objectEvent(answer, "EndpointDetail", file.number);
    if (!endpoint) {
        out.append({file.number, "номер", kPresent, kAbsent});
        return out;
    }
    compareFields(file.number, {}, file.fields, *endpoint, &out);
    compareObjects(file.number, "aor", "AorDetail", file.aors, answer, &out);
    compareObjects(file.number, "auth", "AuthDetail", file.auths, answer, &out);
    return out;
}

QList<Difference> compareContext(const ExpectedContext &file, const ExchangeAnswer &answer)
{
    // A context named default gives the subject "[default]".
    const QByteArray subject = '[' + file.name + ']';
    if (!answer.ok)
        return {{subject, "контекст", kPresent, absence(answer)}};
    QSet<QByteArray> listed;
    for (const AmiMessage &m : answer.events) {
        if (m.event() != "ListDialplan" || !m.has("Extension"))
            continue;
        // The key joins extension and priority with a comma, e.g. 100 and 2 give "100,2", the form
        // the file's entries are compared in.
        listed.insert(m.value("Extension") + ',' + m.value("Priority"));
    }
    QList<Difference> out;
    for (const QByteArray &entry : file.entries) {
        if (!listed.contains(entry))
            out.append({subject, entry, kPresent, kAbsent});
    }
    return out;
}

} // namespace Verify
