/*
 * Turns a file's sections into what the exchange should report: per number, the fields of a
 * chan_sip peer or of a PJSIP endpoint with its aors and auths; per dialplan context, its
 * "EXTEN,PRIORITY" entries. Variables holds a section's lines in order. last() and codecLines()
 * read single values and the allow/disallow sequence from it, and the ExchangeForm functions turn
 * those into the exchange's printed form. ContextReader is fed one context at a time, open() and
 * then line() for each variable, and keeps the state that "n", "same" and labels need between
 * lines.
 */
#include "verify/Expected.h"

#include "peers/ConfigSections.h"
#include "peers/EffectiveValues.h"
#include "validation/ConfigSyntax.h"

#include <QHash>
#include <QSet>

namespace Verify {

using ConfigSyntax::equalsNoCase;
using ExchangeForm::Driver;

// Walks the list from the end, so with "context=a" and later "context=b" it gives "b". It gives
// nothing when no line has the name.
std::optional<QByteArray> Variables::last(const QByteArray &name) const
{
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (equalsNoCase(it->first, name))
            return it->second;
    }
    return std::nullopt;
}

// Keeps allow and disallow lines in file order, since order decides the list: an allow after
// "disallow=all" survives, one before it is emptied.
QList<ExchangeForm::CodecLine> Variables::codecLines() const
{
    QList<ExchangeForm::CodecLine> lines;
    for (const auto &[name, value] : list) {
        if (equalsNoCase(name, "allow"))
            lines.append({true, value});
        else if (equalsNoCase(name, "disallow"))
            lines.append({false, value});
    }
    return lines;
}

namespace {

// Items of a comma list with blanks trimmed; empty items, as in "a,,b" or after a trailing comma,
// are left out.
QList<QByteArray> commaList(const QByteArray &value)
{
    QList<QByteArray> items;
    for (const QByteArray &item : value.split(',')) {
        const QByteArray name = item.trimmed();
        if (!name.isEmpty())
            items.append(name);
    }
    return items;
}

} // namespace

ExpectedNumber chanSipPeer(const QByteArray &number, const Variables &peer, const Variables &general)
{
    ExpectedNumber e;
    e.number = number;
    // The peer's own context wins, then [general]'s, then "default".
    e.fields.append({"Context", peer.last("context").value_or(general.last("context").value_or("default"))});
    const std::optional<QByteArray> cid = peer.last("callerid");
    e.fields.append({"Callerid", cid ? ExchangeForm::callerId(*cid, Driver::ChanSip)
                                     : ExchangeForm::noCallerId(Driver::ChanSip)});
    // [general]'s allow/disallow lines applied to chan_sip's defaults give the list each peer
    // starts from. When that is empty (an "allow=all" in [general]), no Codecs field is expected
    // at all.
    const std::optional<QByteArray> start =
        ExchangeForm::codecs(ExchangeForm::chanSipDefaultCodecs(), general.codecLines());
    if (start) {
        // Takes the printed "(ulaw|alaw)" apart again by dropping the brackets and splitting on
        // "|"; "(nothing)" becomes an empty start list.
        const QByteArray inner = start->mid(1, start->size() - 2);
        const QList<QByteArray> base = inner == "nothing" ? QList<QByteArray>() : inner.split('|');
        // The peer's own lines then work on that start list; an "allow=all" among them also leaves
        // Codecs out.
        if (const std::optional<QByteArray> codecs = ExchangeForm::codecs(base, peer.codecLines()))
            e.fields.append({"Codecs", *codecs});
    }
    // Dynamic is Y only for a host that reads "dynamic" once blanks and letter case are set aside;
    // a missing host line gives N.
    const QByteArray host = peer.last("host").value_or(QByteArray()).trimmed().toLower();
    e.fields.append({"Dynamic", ExchangeForm::flag(host == "dynamic")});
    // SecretExist is Y for any non-empty secret taken as written, so a secret of only blanks
    // counts as present.
    e.fields.append({"SecretExist", ExchangeForm::flag(!peer.last("secret").value_or(QByteArray()).isEmpty())});
    return e;
}

ExpectedNumber pjsipEndpoint(const QByteArray &number, const Variables &endpoint, const ObjectLookup &object)
{
    ExpectedNumber e;
    e.number = number;
    // There is no general section to fall back on here: a missing context is "default".
    e.fields.append({"Context", endpoint.last("context").value_or("default")});
    const std::optional<QByteArray> cid = endpoint.last("callerid");
    e.fields.append({"Callerid", cid ? ExchangeForm::callerId(*cid, Driver::Pjsip)
                                     : ExchangeForm::noCallerId(Driver::Pjsip)});
    // The endpoint's codec lines start from an empty list.
    if (const std::optional<QByteArray> allow = ExchangeForm::codecs({}, endpoint.codecLines()))
        e.fields.append({"Allow", *allow});
    // Each name in "aors" gives one expected object, found or not. inFile records whether the file
    // has an aor of that name, and only a found one carries MaxContacts, "0" when it sets none.
    for (const QByteArray &name : commaList(endpoint.last("aors").value_or(QByteArray()))) {
        const std::optional<Variables> aor = object("aor", name);
        ExpectedObject o{name, bool(aor), {}};
        if (aor)
            o.fields.append({"MaxContacts", aor->last("max_contacts").value_or("0").trimmed()});
        e.aors.append(o);
    }
    // Auths are read like the aors, with Username left empty when unset.
    for (const QByteArray &name : commaList(endpoint.last("auth").value_or(QByteArray()))) {
        const std::optional<Variables> auth = object("auth", name);
        ExpectedObject o{name, bool(auth), {}};
        if (auth)
            o.fields.append({"Username", auth->last("username").value_or(QByteArray())});
        e.auths.append(o);
    }
    return e;
}

namespace {

// An extension as the exchange keeps its name: blanks and dashes outside
// [...] dropped.
QByteArray extensionName(QByteArrayView ext)
{
    QByteArray out;
    // Depth of [...] nesting; a "]" with no open "[" is kept but changes nothing. Example:
    // "1-800-[0-9]" becomes "1800[0-9]", and the dash inside the brackets stays.
    int square = 0;
    for (char c : ext) {
        if (c == '[')
            ++square;
        else if (c == ']' && square)
            --square;
        if (!square && (c == ' ' || c == '\t' || c == '-'))
            continue;
        out.append(c);
    }
    return out;
}

// The part of text up to the delimiter, as the dialplan loader splits an
// "exten" value: "\" keeps the next character, [...] hides a delimiter.
QByteArrayView splitOff(QByteArrayView *text, char delimiter)
{
    // Example: from "100,1,Dial(a\,b)" with ',' it returns "100" and leaves "1,Dial(a\,b)". The
    // backslash stays in the returned part. With no delimiter left, the whole rest is returned and
    // text becomes empty.
    int square = 0;
    for (qsizetype i = 0; i < text->size(); ++i) {
        const char c = (*text)[i];
        if (c == '[')
            ++square;
        else if (c == ']' && square)
            --square;
        else if (c == '\\')
            ++i;
        else if (c == delimiter && !square) {
            const QByteArrayView part = text->first(i);
            *text = text->sliced(i + 1);
            return part;
        }
    }
    const QByteArrayView part = *text;
    *text = {};
    return part;
}

// Collects contexts and their entries from consecutive variables. open() must come before each
// context's lines, and extension, lastPriority and labels carry over from one line to the next
// within it.
struct ContextReader {
    QList<ExpectedContext> contexts;
    QHash<QByteArray, qsizetype> byName;
    QSet<QByteArray> seen; // "context\0entry"
    qsizetype current = -1;
    QByteArray extension; // of the last exten line ("same" continues it)
    int lastPriority = 0;
    QHash<QByteArray, int> labels; // of the current extension

    void open(QByteArrayView name)
    {
        extension.clear();
        // -2 marks that no priority has been seen yet, so an "n" or "same" priority before any
        // numbered one is dropped; a hint leaves -1 instead.
        lastPriority = -2;
        labels.clear();
        current = -1;
        // [general] and [globals] hold no extensions: current stays -1 and line() ignores their
        // lines.
        if (equalsNoCase(name, "general") || equalsNoCase(name, "globals"))
            return;
        const QByteArray bytes = name.toByteArray();
        // A name seen before reuses its context, so a second [a] adds to the first and the order
        // stays that of first sight.
        auto it = byName.constFind(bytes);
        if (it == byName.cend()) {
            it = byName.insert(bytes, contexts.size());
            contexts.append({bytes, {}});
        }
        current = *it;
    }

    void line(QByteArrayView name, QByteArrayView value)
    {
        if (current < 0)
            return;
        QByteArrayView rest = value;
        // Any name starting with "same", in any case, continues the last exten line's extension;
        // any other name besides "exten" is not a dialplan entry.
        const bool same = name.size() >= 4 && equalsNoCase(name.first(4), "same");
        if (!same) {
            if (!equalsNoCase(name, "exten"))
                return;
            // The extension is the value's first comma part with blanks stripped; then any
            // "/callerid" is cut off and blanks and dashes are dropped.
            QByteArrayView ext = ConfigSyntax::strip(splitOff(&rest, ','));
            if (const qsizetype slash = ext.indexOf('/'); slash >= 0)
                ext = ext.first(slash); // a caller-id match: the same extension name
            const QByteArray extName = extensionName(ext);
            // Labels belong to one extension: a new extension name forgets them, while an exten
            // line repeating the same name keeps them.
            if (extName != extension)
                labels.clear();
            extension = extName;
        } else if (extension.isEmpty()) {
            return;
        }
        // The priority field may carry a "(label)" and a "+offset", taken off in that order.
        // Example: "n(loop)" gives label "loop" and priority "n"; "loop+2" gives offset 2 and
        // priority "loop".
        QByteArrayView priority = ConfigSyntax::strip(splitOff(&rest, ','));
        QByteArrayView label;
        if (const qsizetype open = priority.indexOf('('); open >= 0) {
            const qsizetype close = priority.indexOf(')', open);
            // An unclosed "(" drops the line.
            if (close < 0)
                return;
            label = priority.sliced(open + 1, close - open - 1);
            priority = priority.first(open);
        }
        int offset = 0;
        if (const qsizetype plus = priority.indexOf('+'); plus >= 0) {
            offset = priority.sliced(plus + 1).toByteArray().toInt();
            priority = priority.first(plus);
        }
        QByteArray entry;
        // A hint is listed as "EXTEN,hint" and leaves lastPriority at -1, so an "n" right after it
        // gives 0 and is dropped.
        if (priority == "hint") {
            lastPriority = -1;
            entry = extension + ",hint";
        } else {
            int number = 0;
            const bool follows = priority == "n" || priority == "next" || priority == "s" || priority == "same";
            if (follows && lastPriority <= -2)
                return; // nothing to follow: the loader drops the line
            // Example: after priority 1, "n" gives 2, while "s" or "same" gives 1 again.
            if (priority == "n" || priority == "next")
                number = lastPriority + 1;
            else if (priority == "s" || priority == "same")
                number = lastPriority;
            else {
                bool ok = false;
                number = priority.toByteArray().toInt(&ok);
                // A word that is no number is looked up as a label of this extension. An unknown
                // one gives 0, which is dropped below unless an offset lifts it to 1 or more.
                if (!ok)
                    number = labels.value(priority.toByteArray(), 0);
            }
            number += offset;
            if (number < 1)
                return; // the loader drops the line
            lastPriority = number;
            entry = extension + ',' + QByteArray::number(number);
        }
        // The label names the priority just given, so a later "loop+1" counts from it.
        if (!label.isEmpty())
            labels.insert(label.toByteArray(), lastPriority);
        ExpectedContext &c = contexts[current];
        // An entry already listed for this context is listed once. This covers a second line with
        // the same priority for the same extension, a caller-id variant such as "100/200,1", or a
        // context met twice.
        if (!seen.contains(c.name + '\0' + entry)) {
            seen.insert(c.name + '\0' + entry);
            c.entries.append(entry);
        }
    }
};

} // namespace

QList<ExpectedContext> dialplanContexts(const QByteArray &data)
{
    // Read as the exchange reads it: a context that copies a template gets
    // the template's lines first, its additions' lines after its own.
    ContextReader reader;
    const std::shared_ptr<const AsteriskConfig::Sections> read = AsteriskConfig::Sections::read(data);
    const AsteriskConfig::Sections &sections = *read;
    for (qsizetype s = 0; s < sections.count(); ++s) {
        // Templates and additions are not read as contexts of their own; their lines come in
        // through Effective::of for each section that takes them.
        if (sections[s].isTemplate() || sections[s].isAddition())
            continue;
        reader.open(sections[s].name);
        const Effective::Variables vars = Effective::of(sections, s);
        for (const Effective::Variable &v : vars.list())
            reader.line(v.name, v.value);
    }
    return reader.contexts;
}

} // namespace Verify
