/*
 * Converts the effective variables of one chan_sip section into options for the PJSIP endpoint,
 * auth, aor and identify objects, plus a report of what was not carried over. Mapper::add looks
 * each variable up in MigrationTable: copy and list rules write options at once, while keys whose
 * meaning depends on other keys (nat, media, host, port, secrets, user, qualify) are only
 * remembered, and the last line of each wins. finish then derives their options in a fixed order
 * and sorts the report by sip.conf line. map creates one Mapper per section and feeds it every
 * variable before calling finish.
 */
#include "migration/PeerMapping.h"

#include "migration/MigrationTable.h"
#include "validation/ConfigSyntax.h"
#include "validation/OptionLists.h"

#include <algorithm>

namespace PeerMapping {

namespace {

using ConfigSyntax::equalsNoCase;
using MigrationTable::Rule;

// A literal as a QByteArray without a copy of its bytes.
template <qsizetype N>
QByteArray lit(const char (&text)[N])
{
    // N - 1 drops the literal's terminating null. The array refers to the literal's static bytes,
    // which live for the whole program.
    return QByteArray::fromRawData(text, N - 1);
}

Object objectOf(QByteArrayView name)
{
    if (name == "auth")
        return Auth;
    if (name == "aor")
        return Aor;
    // Any other name, including the empty object of a "-" target, maps to Endpoint.
    return Endpoint;
}

bool isTrue(QByteArrayView v)
{
    // Spellings are compared without letter case. A value that is neither true nor false, such as
    // "update,nonat", is left for the caller to read.
    for (const char *t : {"yes", "true", "y", "t", "1", "on"}) {
        if (equalsNoCase(v, t))
            return true;
    }
    return false;
}

bool isFalse(QByteArrayView v)
{
    for (const char *f : {"no", "false", "n", "f", "0", "off"}) {
        if (equalsNoCase(v, f))
            return true;
    }
    return false;
}

class Mapper
{
public:
    Mapper(QByteArrayView name, bool isTemplate)
        : m_name(name)
        , m_template(isTemplate)
    {
        m_result.objects[Endpoint].reserve(16);
    }

    void add(const Var &v)
    {
        const MigrationTable::Entry *entry = MigrationTable::find(v.name);
        if (!entry) {
            // Keys missing from the table get one of two reports: chan_sip knows the key for a
            // peer but PJSIP has no match for it, or chan_sip itself does not know the key.
            const bool known = OptionLists::chanSipKeys(OptionLists::SipSection::Peer).contains(v.name);
            report(v, known ? QStringLiteral("Не переносится: в PJSIP нет соответствия, перенесите вручную")
                            : QStringLiteral("chan_sip у номера такого ключа не знает; не переносится"));
            return;
        }
        switch (entry->rule) {
        case Rule::Copy:
            set(objectOf(entry->object), entry->option, v.value, v);
            break;
        case Rule::List:
        case Rule::Codecs:
            // A disallow key is written as disallow, whatever option the table names. Both allow
            // and disallow lines are appended to one list, so their relative order is kept.
            append(objectOf(entry->object), equalsNoCase(v.name, "disallow") ? lit("disallow") : entry->option,
                   v.value, v);
            break;
        case Rule::Dtmf:
            dtmf(v);
            break;
        case Rule::Nat:
            // This and the cases below only store the Var. A later line with the same key replaces
            // it, and finish derives the options from the last one.
            m_nat = v;
            break;
        case Rule::Media:
            m_media = v;
            break;
        case Rule::Host:
            m_host = v;
            break;
        case Rule::Port:
            m_port = v;
            break;
        case Rule::Secret:
            m_secret = v;
            break;
        case Rule::Md5Secret:
            m_md5 = v;
            break;
        case Rule::User:
            m_user = v;
            break;
        case Rule::Qualify:
            m_qualify = v;
            break;
        case Rule::QualifyFreq:
            m_qualifyFreq = v;
            break;
        case Rule::Type:
            // A value of friend is carried over silently, while any other type value gets the
            // table's note.
            if (!equalsNoCase(v.value, "friend"))
                report(v, entry->note);
            break;
        case Rule::Note:
            report(v, entry->note);
            break;
        }
    }

    Result finish()
    {
        // auth() must run before the has(Auth) check below. Each step reads only the stored Vars,
        // so every add must come before finish.
        nat();
        media();
        auth();
        host();
        qualify();
        // A number's endpoint names its own auth (only when auth produced options) and its own
        // aor. A template gets neither reference.
        if (!m_template) {
            if (m_result.has(Auth))
                set(Endpoint, lit("auth"), m_name.toByteArray(), {});
            set(Endpoint, lit("aors"), m_name.toByteArray(), {});
        }
        // In the order of the file's lines (what has no line last).
        std::stable_sort(m_result.report.begin(), m_result.report.end(),
                         [](const Unmapped &a, const Unmapped &b) { return unsigned(a.line) < unsigned(b.line); });
        return std::move(m_result);
    }

private:
    void report(const Var &v, const QString &note) { m_result.report.append({v.name, v.value, v.line, note}); }

    // This gives single-value behaviour: an earlier option with the same name is removed and the
    // new one is appended last. It carries the line and own flag of its Var, and a default Var
    // gives line -1 with own true.
    void set(Object o, const QByteArray &option, const QByteArray &value, const Var &from)
    {
        QList<Option> &list = m_result.objects[o];
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list[i].name == option) {
                list.removeAt(i);
                break;
            }
        }
        list.append({option, value, from.line, from.own});
    }
    // List options keep every occurrence, duplicates included.
    void append(Object o, const QByteArray &option, const QByteArray &value, const Var &from)
    {
        m_result.objects[o].append({option, value, from.line, from.own});
    }

    void dtmf(const Var &v)
    {
        const QByteArrayView value = ConfigSyntax::strip(v.value);
        // rfc2833 becomes rfc4733, while inband, info and auto pass through lowercased, so "INFO"
        // gives "info". Any other mode is reported and no dtmf_mode is set.
        if (equalsNoCase(value, "rfc2833"))
            set(Endpoint, lit("dtmf_mode"), lit("rfc4733"), v);
        else if (equalsNoCase(value, "inband") || equalsNoCase(value, "info") || equalsNoCase(value, "auto"))
            set(Endpoint, lit("dtmf_mode"), value.toByteArray().toLower(), v);
        else
            report(v, QStringLiteral("Режим «%1» в PJSIP не имеет пары (есть rfc4733, inband, info, auto); "
                                     "задайте dtmf_mode вручную")
                          .arg(QString::fromUtf8(value)));
    }

    // chan_sip's nat: each line sets all its flags anew (the last one holds).
    void nat()
    {
        // A line below 0 means no nat key was seen.
        if (m_nat.line < 0)
            return;
        bool rport = false;
        bool symmetric = false;
        bool automatic = false;
        QByteArrayView unknown;
        // Words are read left to right. A false word or yes sets both flags together and ends the
        // scan, so "force_rport,no" gives no and "comedia,yes" gives yes. Other words add flags:
        // "force_rport,comedia" sets both. Only the first unknown word is kept for the report.
        for (const QByteArrayView raw : ConfigSyntax::split(m_nat.value, ',')) {
            const QByteArrayView word = ConfigSyntax::strip(raw);
            if (isFalse(word)) {
                rport = symmetric = false;
                break;
            }
            if (equalsNoCase(word, "yes")) {
                rport = symmetric = true;
                break;
            }
            if (equalsNoCase(word, "force_rport"))
                rport = true;
            else if (equalsNoCase(word, "comedia"))
                symmetric = true;
            else if (equalsNoCase(word, "auto_force_rport") || equalsNoCase(word, "auto_comedia"))
                automatic = true;
            else if (unknown.isEmpty())
                unknown = word;
        }
        // Once nat is present, all three options are written and rewrite_contact follows
        // force_rport. For example, nat=comedia gives rtp_symmetric yes, force_rport no and
        // rewrite_contact no.
        const QByteArray yes = lit("yes"), no = lit("no");
        set(Endpoint, lit("rtp_symmetric"), symmetric ? yes : no, m_nat);
        set(Endpoint, lit("force_rport"), rport ? yes : no, m_nat);
        set(Endpoint, lit("rewrite_contact"), rport ? yes : no, m_nat);
        // The auto words produce no option, only this report.
        if (automatic)
            report(m_nat, QStringLiteral("auto_force_rport и auto_comedia в PJSIP не определяются сами: "
                                         "перенесено только то, что задано явно"));
        if (!unknown.isEmpty())
            report(m_nat, QStringLiteral("Слово «%1» chan_sip не знает и пропускает; перенесено остальное")
                              .arg(QString::fromUtf8(unknown)));
    }

    void media()
    {
        if (m_media.line < 0)
            return;
        const QByteArrayView value = ConfigSyntax::strip(m_media.value);
        // A plain boolean maps straight to direct_media. Any other value is read as a comma list
        // of modifiers and implies direct_media yes: "nonat,update" also gives
        // disable_direct_media_on_nat yes and direct_media_method update.
        if (isTrue(value)) {
            set(Endpoint, lit("direct_media"), lit("yes"), m_media);
            return;
        }
        if (isFalse(value)) {
            set(Endpoint, lit("direct_media"), lit("no"), m_media);
            return;
        }
        set(Endpoint, lit("direct_media"), lit("yes"), m_media);
        // Each unknown word is reported on its own.
        for (const QByteArrayView raw : ConfigSyntax::split(value, ',')) {
            const QByteArrayView word = ConfigSyntax::strip(raw);
            if (equalsNoCase(word, "update"))
                set(Endpoint, lit("direct_media_method"), lit("update"), m_media);
            else if (equalsNoCase(word, "nonat"))
                set(Endpoint, lit("disable_direct_media_on_nat"), lit("yes"), m_media);
            else if (equalsNoCase(word, "outgoing"))
                set(Endpoint, lit("direct_media_glare_mitigation"), lit("outgoing"), m_media);
            else
                report(m_media, QStringLiteral("Слово «%1» chan_sip не знает; не переносится")
                                    .arg(QString::fromUtf8(word)));
        }
    }

    void auth()
    {
        // An empty secret is no password in chan_sip: the number then takes
        // calls without one, reported below like a missing one.
        if (m_secret.line >= 0 && ConfigSyntax::strip(m_secret.value).isEmpty())
            m_secret = {};
        // secret wins over md5secret. With both, the password is written and md5secret is only
        // reported; md5secret alone gives auth_type md5.
        if (m_secret.line >= 0) {
            set(Auth, lit("auth_type"), lit("userpass"), m_secret);
            set(Auth, lit("password"), m_secret.value, m_secret);
            if (m_md5.line >= 0)
                report(m_md5, QStringLiteral("Задан и secret: перенесён пароль, MD5-хэш не нужен"));
        } else if (m_md5.line >= 0) {
            set(Auth, lit("auth_type"), lit("md5"), m_md5);
            set(Auth, lit("md5_cred"), m_md5.value, m_md5);
            report(m_md5, QStringLiteral("Перенесён как auth_type = md5 и md5_cred; в PJSIP это устарело, "
                                         "лучше задать password"));
        }
        // An empty user is reported only for a number that has auth, since only then does a
        // username get written in its place.
        const bool emptyUser = m_user.line >= 0 && ConfigSyntax::strip(m_user.value).isEmpty();
        if (emptyUser && !m_template && m_result.has(Auth))
            report(m_user, QStringLiteral("Пустое имя: PJSIP не создаст auth без username, взято имя номера"));
        // A non-empty user is always copied. Otherwise, a number with auth falls back to its
        // section name, while a template gets no username.
        if (m_user.line >= 0 && !emptyUser)
            set(Auth, lit("username"), m_user.value, m_user);
        else if (!m_template && m_result.has(Auth))
            set(Auth, lit("username"), m_name.toByteArray(), {});
        // This warning has line -1, so the final sort puts it after every report that has a line.
        if (!m_template && !m_result.has(Auth))
            m_result.report.append({"secret", {}, -1,
                                    QStringLiteral("У номера нет пароля: endpoint без auth принимает вызовы "
                                                   "без проверки; задайте auth вручную")});
    }

    void host()
    {
        const QByteArrayView host = ConfigSyntax::strip(m_host.value);
        // A port means nothing without a host, and with host=dynamic the address comes from
        // registration. In both cases the port is only reported.
        if (m_host.line < 0) {
            if (m_port.line >= 0)
                report(m_port, QStringLiteral("Без host порт не используется; не переносится"));
            return;
        }
        if (equalsNoCase(host, "dynamic")) {
            set(Aor, lit("max_contacts"), lit("1"), m_host);
            if (m_port.line >= 0)
                report(m_port, QStringLiteral("При host=dynamic адрес приходит с регистрацией; порт не переносится"));
            return;
        }
        // A host containing ':' and not starting with '[' is bracketed as IPv6. With host H and
        // port 5062, the contact is sip:H:5062. An empty port adds nothing.
        QByteArray address = host.toByteArray();
        if (address.contains(':') && !address.startsWith('['))
            address = '[' + address + ']'; // an IPv6 address in a URI
        QByteArray contact = "sip:" + address;
        const QByteArrayView port = ConfigSyntax::strip(m_port.value);
        if (m_port.line >= 0 && !port.isEmpty())
            contact += ':' + port.toByteArray();
        append(Aor, lit("contact"), contact, m_host);
        // Only a number gets an identify, pointing at its own endpoint name and matching the
        // stripped host without brackets.
        if (!m_template) {
            set(Identify, lit("endpoint"), m_name.toByteArray(), m_host);
            append(Identify, lit("match"), host.toByteArray(), m_host);
        }
    }

    void qualify()
    {
        // A qualifyfreq key without qualify is only reported.
        if (m_qualify.line < 0) {
            if (m_qualifyFreq.line >= 0)
                report(m_qualifyFreq, QStringLiteral("Без qualify период не действует; не переносится"));
            return;
        }
        const QByteArrayView value = ConfigSyntax::strip(m_qualify.value);
        // A value of no or 0 turns qualifying off with qualify_frequency 0.
        if (equalsNoCase(value, "no") || value == "0") {
            set(Aor, lit("qualify_frequency"), lit("0"), m_qualify);
            return;
        }
        bool isNumber = false;
        const int ms = value.toInt(&isNumber);
        // Only yes or a non-negative millisecond count is accepted. "maybe" or "-5" is reported
        // and nothing is set.
        if (!equalsNoCase(value, "yes") && (!isNumber || ms < 0)) {
            report(m_qualify, QStringLiteral("chan_sip ждёт yes, no или миллисекунды; не переносится"));
            return;
        }
        // The frequency defaults to 60 unless qualifyfreq is a positive integer, in which case its
        // stripped text is copied. The option then takes its line from qualifyfreq.
        QByteArray frequency = lit("60");
        if (m_qualifyFreq.line >= 0 && ConfigSyntax::strip(m_qualifyFreq.value).toInt() > 0)
            frequency = ConfigSyntax::strip(m_qualifyFreq.value).toByteArray();
        set(Aor, lit("qualify_frequency"), frequency, m_qualifyFreq.line >= 0 ? m_qualifyFreq : m_qualify);
        // Only a numeric qualify gives a timeout in seconds: 2000 gives qualify_timeout 2 and 1500
        // gives 1.5.
        if (isNumber)
            set(Aor, lit("qualify_timeout"), QByteArray::number(ms / 1000.0, 'g', 6), m_qualify);
    }

    QByteArrayView m_name;
    bool m_template;
    Result m_result;
    // There is one stored Var per deferred key. A default Var has line -1, which marks a key as
    // not seen in every derive step.
    Var m_nat, m_media, m_host, m_port, m_secret, m_md5, m_user, m_qualify, m_qualifyFreq;
};

} // namespace

const Option *Result::last(Object o, QByteArrayView name) const
{
    // The list is walked backward, so among repeated options the last one is returned.
    for (qsizetype i = objects[o].size() - 1; i >= 0; --i) {
        if (objects[o][i].name == name)
            return &objects[o][i];
    }
    return nullptr;
}

bool isListOption(QByteArrayView name)
{
    // These names accumulate rather than replace. disallow is included, so codec lines are grouped
    // and compared as one list.
    return name == "allow" || name == "disallow" || name == "contact" || name == "match" || name == "set_var";
}

Result map(QByteArrayView name, const QList<Var> &vars, bool isTemplate)
{
    // Each call makes a fresh Mapper, so no state carries over from one section to the next.
    Mapper mapper(name, isTemplate);
    for (const Var &v : vars)
        mapper.add(v);
    return mapper.finish();
}

} // namespace PeerMapping
