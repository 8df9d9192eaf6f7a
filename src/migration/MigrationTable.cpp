/*
 * Parses the text in Data::kTable into a list of entries once, on first use, and answers lookups
 * by chan_sip key from that list. Each kept line has four '|' columns: key, rule name, an
 * object.option target and the note. entries() holds the parsed list in a function-local static,
 * so the text is parsed only once. find() walks that list in order, so the first entry whose key
 * matches without regard to letter case wins.
 */
#include "migration/MigrationTable.h"

#include "validation/ConfigSyntax.h"

namespace MigrationTable {

namespace Data {
extern const char *const kTable;
} // namespace Data

namespace {

struct RuleName {
    const char *name;
    Rule rule;
};
// These are the names the table's second column may hold. ruleFromName compares them exactly, so
// unlike the keys, their letter case matters.
constexpr RuleName kRuleNames[] = {
    {"copy", Rule::Copy},           {"list", Rule::List},       {"codecs", Rule::Codecs},
    {"dtmf", Rule::Dtmf},           {"nat", Rule::Nat},         {"media", Rule::Media},
    {"host", Rule::Host},           {"port", Rule::Port},       {"secret", Rule::Secret},
    {"md5secret", Rule::Md5Secret}, {"user", Rule::User},       {"qualify", Rule::Qualify},
    {"qualifyfreq", Rule::QualifyFreq}, {"type", Rule::Type},   {"note", Rule::Note},
};

QList<Entry> parse(const char *text)
{
    using ConfigSyntax::strip;
    QList<Entry> list;
    for (const QByteArrayView raw : ConfigSyntax::split(QByteArrayView(text), '\n')) {
        const QByteArrayView line = strip(raw);
        // Blank lines and lines starting with ';' are skipped before the columns are counted.
        if (line.isEmpty() || line[0] == ';')
            continue;
        const QList<QByteArrayView> columns = ConfigSyntax::split(line, '|');
        if (columns.size() != 4)
            continue; // the table's test names such a line
        Entry entry;
        entry.key = strip(columns[0]).toByteArray();
        // A line with an unknown rule name is dropped whole, so find returns null for its key just
        // as for a key the table lacks.
        if (!ruleFromName(strip(columns[1]), &entry.rule))
            continue;
        const QByteArrayView target = strip(columns[2]);
        const qsizetype dot = target.indexOf('.');
        // The check dot > 0 needs a name before the dot. "endpoint.allow" gives object "endpoint"
        // and option "allow", while "-" or ".x" leave both empty.
        if (dot > 0) {
            entry.object = target.first(dot).toByteArray();
            entry.option = target.sliced(dot + 1).toByteArray();
        }
        entry.note = QString::fromUtf8(strip(columns[3]));
        list.append(entry);
    }
    return list;
}

} // namespace

bool ruleFromName(QByteArrayView name, Rule *rule)
{
    for (const RuleName &r : kRuleNames) {
        if (name == r.name) {
            *rule = r.rule;
            return true;
        }
    }
    return false;
}

const QList<Entry> &entries()
{
    static const QList<Entry> list = parse(Data::kTable);
    return list;
}

const Entry *find(QByteArrayView key)
{
    for (const Entry &entry : entries()) {
        if (ConfigSyntax::equalsNoCase(entry.key, key))
            return &entry;
    }
    return nullptr;
}

} // namespace MigrationTable
