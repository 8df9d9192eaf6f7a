/*
 * Checks the numbers of a pjsip model one after another with a single Checker. Across numbers it
 * keeps the edits made so far and the values it has already set per object. An endpoint, auth or
 * aor shared by several numbers is therefore repaired once, and later numbers see the repaired
 * value without the model being read again. For each number, check() gets the linked objects
 * through Model::linksOf and reports missing or unknown auths and aors. It repairs max_contacts,
 * disallow/allow, context and username through set(), which asks placeOption where the line goes
 * and turns the answer into a LineEdit. checkBase gathers one NumberCheck per number and the
 * sorted edits, and the last three functions turn the model and rows into text for a person.
 */
#include "peers/PjsipCheck.h"

#include "peers/EffectiveValues.h"
#include "peers/PjsipEdits.h"

#include <QHash>
#include <QVarLengthArray>

#include <iterator>

namespace Pjsip {

using AsteriskConfig::Sections;

namespace {

// The codecs the options leave, in the reader's order: "disallow = all"
// clears the list, "allow" adds, any other "disallow" takes away.
QVarLengthArray<QByteArrayView, 16> codecs(const Effective::Variables &vars, bool ownOnly)
{
    QVarLengthArray<QByteArrayView, 16> list;
    for (const Effective::Variable &v : vars.list()) {
        if (ownOnly && v.inherited)
            continue;
        const bool allow = ConfigSyntax::equalsNoCase(v.name, "allow");
        if (!allow && !ConfigSyntax::equalsNoCase(v.name, "disallow"))
            continue;
        Effective::forEachComma(v.value, [&](QByteArrayView name) {
            if (ConfigSyntax::equalsNoCase(name, "all")) {
                if (!allow)
                    list.clear();
                else if (!list.contains(QByteArrayView("all")))
                    list.append(QByteArrayView("all"));
            } else if (allow) {
                list.append(name);
            } else {
                list.removeAll(name);
            }
        });
    }
    return list;
}

// True when any "disallow" in force, inherited or not, lists "all" in any letter case, whatever
// comes after it.
bool clearsAll(const Effective::Variables &vars)
{
    bool clears = false;
    for (const Effective::Variable &v : vars.list()) {
        // Once a clearing value is found, the remaining variables are skipped.
        if (clears || !ConfigSyntax::equalsNoCase(v.name, "disallow"))
            continue;
        Effective::forEachComma(v.value, [&](QByteArrayView name) {
            clears = clears || ConfigSyntax::equalsNoCase(name, "all");
        });
    }
    return clears;
}

// Holds the state of one run over many numbers: m_edits, m_replaced, m_replacing and m_set grow
// with each number, so check() must be called in the order the numbers are to be reported.
class Checker
{
public:
    Checker(const Model &model, const PeerBase::CheckOptions &options)
        : m_model(model)
        , m_x(model.sections())
        , m_options(options)
    {
    }

    NumberCheck check(const QByteArray &number);
    PeerBase::LineEdits edits() const { return sorted(m_edits); }

private:
    // A value the check set earlier (an object shared by numbers checked before).
    std::optional<QByteArray> earlier(qint32 object, QByteArrayView key) const
    {
        // Fast path for the common case where nothing has been set yet.
        if (m_set.isEmpty())
            return std::nullopt;
        const auto it = m_set.constFind(slot(object, key));
        return it == m_set.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
    }
    // The object and the key (one of the few the check sets) as one number.
    static quint64 slot(qint32 object, QByteArrayView key)
    {
        // The order of this list fixes each key's index; a key outside it trips the assert.
        static const QByteArrayView keys[] = {"max_contacts", "disallow", "allow", "context", "username"};
        quint64 k = 0;
        while (k < std::size(keys) && keys[k] != key)
            ++k;
        Q_ASSERT(k < std::size(keys));
        // The object goes above the low three bits and the key's index into them, since five keys
        // fit in 0..4. For example, object 7 with "allow" (index 2) gives 7 << 3 | 2 = 58. Going
        // through quint32 keeps a negative object from spreading its sign bits over the key's
        // bits.
        return quint64(quint32(object)) << 3 | k;
    }
    // Writes "key = value" into the object (see placeOption); false, with the
    // reason reported, when the place is in a block comment.
    bool set(NumberCheck *row, qint32 object, const Effective::Variables &vars, QByteArrayView key,
             const QList<QByteArrayView> &lastOf, const QByteArray &value, bool replaceInForce);

    const Model &m_model;
    const Sections &m_x;
    const PeerBase::CheckOptions &m_options;
    PeerBase::LineEdits m_edits;
    QHash<qsizetype, QByteArray> m_replaced; // by line: what the check wrote there
    QHash<qsizetype, qsizetype> m_replacing; // by line: the edit that replaces it
    QHash<quint64, QByteArray> m_set; // slot(object, key) -> value the check gave it
    qsizetype m_hint = 0; // where the next number is tried first (Model::endpointOf)
    Effective::Copies m_copies; // templates read once for every number
    // Read again for each number and object, allocated once.
    Effective::Variables m_endpointVars;
    Effective::Variables m_objectVars;
};

bool Checker::set(NumberCheck *row, qint32 object, const Effective::Variables &vars, QByteArrayView key,
                  const QList<QByteArrayView> &lastOf, const QByteArray &value, bool replaceInForce)
{
    const QByteArray line = key.toByteArray() + " = " + value;
    // The value is recorded before the placement is known, so even a line that falls in a block
    // comment counts as given for later numbers, which then neither retry nor report it again.
    m_set.insert(slot(object, key), value);
    const Placement p = placeOption(m_x, object, vars, key, lastOf, line, replaceInForce);
    switch (p.kind) {
    case Placement::Replace: {
        // A line replaced before (a shared object) shows as it was then.
        const QByteArray before = m_replaced.value(p.line, p.before.toByteArray());
        m_replaced.insert(p.line, p.after);
        const auto known = m_replacing.constFind(p.line);
        // The line already has an edit, so that edit's text is updated in place instead of adding
        // a second edit for the same line.
        if (known != m_replacing.constEnd()) {
            m_edits[*known].lines = {p.after};
            row->changes.append(CheckChange{p.line, before, p.after});
            return true;
        }
        // This stores the index of the edit in m_edits. The index stays valid because edits()
        // sorts a copy and never reorders m_edits.
        m_replacing.insert(p.line, m_edits.size());
        m_edits.append(lineEdit(p.line, 1, {p.after}, p.at));
        row->changes.append(CheckChange{p.line, before, p.after});
        return true;
    }
    case Placement::Insert:
        // The edit inserts below p.line with a count of 0, and the change records p.line, which
        // checkDetails shows as "после стр." with that line plus one.
        m_edits.append(lineEdit(p.line + 1, 0, {p.after}, p.next));
        row->changes.append(CheckChange{p.line, QByteArray(), p.after});
        return true;
    case Placement::InComment:
        break;
    }
    row->reported.append(QStringLiteral("строку «%1» не вставить: на её месте блочный комментарий")
                             .arg(QString::fromUtf8(line)));
    return false;
}

NumberCheck Checker::check(const QByteArray &number)
{
    NumberCheck row;
    row.number = number;
    // This is a reference to the buffer that linksOf fills just below, so it holds the endpoint's
    // variables only after that call.
    const Effective::Variables &vars = m_endpointVars;
    const NumberObjects o = m_model.linksOf(number, &m_hint, &m_endpointVars, &m_copies);
    // A number with no endpoint gets one error and no changes; the checks below all need the
    // endpoint.
    if (o.endpoints.isEmpty()) {
        ++row.errorCount;
        row.reported.append(QStringLiteral("номера нет в базе"));
        return row;
    }
    const qint32 endpoint = o.endpoints.first();

    // Without an auth the endpoint takes calls from anyone: said, never invented.
    if (!o.hasAuthLine || (o.auths.isEmpty() && o.missingAuths.isEmpty())) {
        ++row.errorCount;
        row.reported.append(QStringLiteral("нет строки auth: номер принимает звонки без пароля"));
    }
    for (const QByteArray &name : o.missingAuths) {
        ++row.errorCount;
        row.reported.append(QStringLiteral("auth = %1: раздела auth с таким именем нет").arg(QString::fromUtf8(name)));
    }
    if (!o.hasAorsLine || (o.aors.isEmpty() && o.missingAors.isEmpty())) {
        ++row.errorCount;
        row.reported.append(QStringLiteral("нет строки aors: номеру некуда зарегистрироваться"));
    }
    for (const QByteArray &name : o.missingAors) {
        ++row.errorCount;
        row.reported.append(QStringLiteral("aors = %1: раздела aor с таким именем нет").arg(QString::fromUtf8(name)));
    }

    // An aor takes a registration only with room for a contact (0, the
    // default, answers every REGISTER with 403); a fixed contact needs none.
    for (const qint32 aor : o.aors) {
        // Each aor and auth is read into the same m_objectVars, so aorVars holds only the current
        // aor until the next readInto.
        Effective::readInto(m_x, aor, &m_objectVars, &m_copies);
        const Effective::Variables &aorVars = m_objectVars;
        // For an aor an earlier number already repaired, the value written then wins over what the
        // unchanged model holds.
        const std::optional<QByteArray> given = earlier(aor, "max_contacts");
        bool ok = false;
        // An unset or non-numeric max_contacts leaves ok false. For example, "0" with no contact
        // line fails the test and is set to "1" in place of the line in force.
        const int max = given ? given->toInt(&ok) : aorVars.value("max_contacts").toByteArray().trimmed().toInt(&ok);
        if ((ok && max >= 1) || !aorVars.values("contact").isEmpty())
            continue;
        ++row.errorCount;
        set(&row, aor, aorVars, "max_contacts", {"max_contacts"}, "1", true);
    }

    // Codecs: "disallow = all" first, then at least one "allow".
    const bool clears = clearsAll(vars) || earlier(endpoint, "disallow");
    if (!clears) {
        ++row.errorCount;
        set(&row, endpoint, vars, "disallow", {}, "all", false);
    }
    // ownOnly is set exactly when the check has just added "disallow = all", so inherited allow
    // lines are then left out of the count. For example, own lines "allow = ulaw" then "disallow =
    // ulaw" leave nothing, and "allow = alaw" goes after the last own allow or disallow line.
    if (codecs(vars, !clears).isEmpty() && !earlier(endpoint, "allow")) {
        ++row.emptyCount;
        set(&row, endpoint, vars, "allow", {"allow", "disallow"}, "alaw", false);
    }

    // The context: "default" where there is none; one the dialplan lacks is said.
    const Effective::Variable *context = vars.last("context");
    // A context the check gave this endpoint for an earlier number wins over the model's own
    // value.
    QByteArray contextValue = earlier(endpoint, "context").value_or(context ? context->value.toByteArray() : QByteArray());
    if (contextValue.isEmpty()) {
        ++row.emptyCount;
        set(&row, endpoint, vars, "context", {"context"}, "default", true);
        contextValue = "default";
    }
    // The dialplan is consulted only when the options carry a set of contexts.
    if (m_options.contexts && !m_options.contexts->contains(contextValue)) {
        ++row.errorCount;
        row.reported.append(QStringLiteral("контекста %1 нет в плане набора").arg(QString::fromUtf8(contextValue)));
    }

    for (const qint32 auth : o.auths) {
        Effective::readInto(m_x, auth, &m_objectVars, &m_copies);
        const Effective::Variables &authVars = m_objectVars;
        // The number itself becomes the user name, replacing an empty line in force if there is
        // one.
        if (authVars.value("username").isEmpty() && !earlier(auth, "username")) {
            ++row.emptyCount;
            set(&row, auth, authVars, "username", {"username"}, number, true);
        }
        // A password is the admin's to give; md5 auths carry md5_cred instead.
        const QByteArrayView type = authVars.value("auth_type");
        // No auth_type, or "userpass" in any case, needs a password; any other type is not checked
        // for one. An empty password is reported, not filled in.
        if ((type.isEmpty() || ConfigSyntax::equalsNoCase(type, "userpass")) && authVars.value("password").isEmpty()) {
            ++row.emptyCount;
            row.reported.append(QStringLiteral("пустой password в разделе auth [%1]").arg(QString::fromUtf8(m_x[auth].name)));
        }
    }
    return row;
}

} // namespace

Check checkBase(const Model &model, const QList<QByteArray> &numbers, const PeerBase::CheckOptions &options,
                const Progress &progress)
{
    Check result;
    result.rows.reserve(numbers.size());
    // One checker for all numbers, so edits accumulate and shared objects are repaired once.
    Checker checker(model, options);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        result.rows.append(checker.check(numbers[i]));
        // Progress is reported after every 2048 numbers and once more with the total. For example,
        // 5000 numbers report 2048, 4096 and then 5000.
        if (progress && (i + 1) % 2048 == 0)
            progress(i + 1);
    }
    if (progress)
        progress(numbers.size());
    result.edits = checker.edits();
    // Only when at least one edit was made does the base need writing.
    result.needsWrite = !result.edits.isEmpty();
    return result;
}

QStringList fileFindings(const Model &model)
{
    QStringList out;
    const Sections &x = model.sections();
    for (qint32 s = 0; s < qint32(x.count()); ++s) {
        if (!model.isObject(s))
            continue;
        auto name = [&] { return QString::fromUtf8(x[s].name); };
        if (model.type(s) == Type::None) {
            // Section headers are stored from zero; one is added for the line shown to a person.
            out.append(QStringLiteral("стр. %1: раздел [%2] без type: Asterisk его пропустит").arg(x[s].header + 1).arg(name()));
            continue;
        }
        // Earlier sections of the same name are walked, and the first whose type text matches is
        // reported once for s. A section without a type has already been reported above and is
        // skipped.
        for (qint32 t = x.firstNamedAs(s); t >= 0 && t < s; t = x.nextNamed(t)) {
            if (model.isObject(t) && model.typeText(t) == model.typeText(s)) {
                out.append(QStringLiteral("стр. %1: второй раздел [%2] с type=%3 (первый в стр. %4): Asterisk не "
                                          "загрузит ни одного объекта этого типа")
                               .arg(x[s].header + 1)
                               .arg(name(), QString::fromUtf8(model.typeText(s)))
                               .arg(x[t].header + 1));
                break;
            }
        }
    }
    return out;
}

QString checkStateText(const NumberCheck &row, bool saved)
{
    // An unsaved change takes precedence: the other states assume the file was written.
    if (row.changed() && !saved)
        return QStringLiteral("Не сохранено");
    if (row.changed())
        return row.reported.isEmpty() ? QStringLiteral("Исправлен") : QStringLiteral("Исправлен частично");
    return row.reported.isEmpty() ? QStringLiteral("В норме") : QStringLiteral("Не исправлен");
}

QString checkDetails(const NumberCheck &row, const std::function<QString(const QByteArray &)> &decode)
{
    QStringList before;
    QStringList after;
    QStringList added;
    for (const CheckChange &c : row.changes) {
        // Added lines go into their own list. A replaced line appears under both "Было:" and
        // "Стало:" with the same line number.
        if (c.added()) {
            added.append(QStringLiteral("  после стр. %1: ").arg(c.line + 1) + decode(c.after));
        } else {
            before.append(QStringLiteral("  стр. %1: ").arg(c.line + 1) + decode(c.before));
            after.append(QStringLiteral("  стр. %1: ").arg(c.line + 1) + decode(c.after));
        }
    }
    QStringList out;
    // Each heading is written only when its list has entries, so a number with no changes and
    // nothing reported gives an empty string.
    if (!before.isEmpty())
        out << QStringLiteral("Было:") << before << QStringLiteral("Стало:") << after;
    if (!added.isEmpty())
        out << QStringLiteral("Добавлено:") << added;
    if (!row.reported.isEmpty()) {
        out << QStringLiteral("Не исправлено:");
        for (const QString &r : row.reported)
            out << QStringLiteral("  ") + r;
    }
    return out.join(QLatin1Char('\n'));
}

} // namespace Pjsip
