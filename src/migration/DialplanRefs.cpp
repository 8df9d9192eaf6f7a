/*
 * Finds chan_sip references in extensions.conf text and rewrites those that map to PJSIP. find()
 * walks the text by LF-ended lines, keeps ";--" block comments open across lines, and cuts each
 * line at its unescaped ";". It then hands the code part to scanLine(), which recognises SIP/ dial
 * strings, SIP_HEADER(), SIPPEER() and the applications in kUnmapped, appending a Ref with its
 * file offset and matched text. rewrite() later splices the replacements back in by offset.
 */
#include "migration/DialplanRefs.h"

#include "validation/ConfigSyntax.h"

#include <algorithm>

namespace DialplanRefs {

namespace {

using ConfigSyntax::equalsNoCase;

// ASCII letters, digits and "_" only; any byte from 0x80 up, such as UTF-8 text, counts as a
// separator.
bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isDigits(QByteArrayView text)
{
    // Empty is not digits, so a bare "SIP/" or "SIPPEER()" never names a migrated number.
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The end of the code on a dialplan line: a ";" not escaped by "\".
qsizetype codeEnd(QByteArrayView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            // A backslash skips the next byte, so "\;" stays in the code.
            ++i;
        } else if (line[i] == ';') {
            return i;
        }
    }
    return line.size();
}

// The word (letters, digits, "_") is at i and not part of a longer word.
bool wordAt(QByteArrayView code, qsizetype i, QByteArrayView word)
{
    // Matched case-insensitively, so "sip/101" counts; only the byte before is checked here, and
    // each caller checks the byte after (a "/" or "(").
    if (i + word.size() > code.size() || !equalsNoCase(code.sliced(i, word.size()), word))
        return false;
    return i == 0 || !isWordChar(code[i - 1]);
}

// From the "(" at open: the index of its ")" (nested parentheses and ${...}
// counted), or -1.
qsizetype closing(QByteArrayView code, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        // Parentheses and braces share one depth, so "(X-${A})" closes at its last ")"; a "}" that
        // brings the depth to zero, as in "(a}", gives -1.
        if (code[i] == '(' || code[i] == '{')
            ++depth;
        else if ((code[i] == ')' || code[i] == '}') && --depth == 0)
            return code[i] == ')' ? i : -1;
    }
    return -1;
}

// SIPPEER items that are an endpoint option of PJSIP_ENDPOINT.
struct PeerItem {
    const char *item;
    const char *option;
};
// Looked up case-insensitively by the stripped item; an item not listed, including the default
// "ip", gets a note instead of a rewrite.
constexpr PeerItem kPeerItems[] = {
    {"context", "context"},           {"mailbox", "mailboxes"},
    {"language", "language"},         {"accountcode", "accountcode"},
    {"callgroup", "call_group"},      {"pickupgroup", "pickup_group"},
    {"namedcallgroup", "named_call_group"}, {"namedpickupgroup", "named_pickup_group"},
    {"busylevel", "device_state_busy_at"},
};

// Applications and functions of chan_sip without a rewrite here.
struct Unmapped {
    const char *word;
    Kind kind;
    const char *note;
};
const Unmapped kUnmapped[] = {
    {"SIPAddHeader", Kind::AddHeader,
     "PJSIP: Set(PJSIP_HEADER(add,ИМЯ)=ЗНАЧЕНИЕ) в обработчике перед набором (Dial(...,b(контекст^экстеншен^1))): "
     "в обычной строке заголовок попадёт в канал звонящего, не вызываемого"},
    {"SIPRemoveHeader", Kind::AddHeader,
     "PJSIP: Set(PJSIP_HEADER(remove,ИМЯ)=) в обработчике перед набором (Dial(...,b(...)))"},
    {"SIPCHANINFO", Kind::Other, "PJSIP: CHANNEL(pjsip,...) — пункты другие, перенесите вручную"},
    {"SIPDtmfMode", Kind::Other, "PJSIP: приложение PJSIPDtmfMode; проверьте режим вручную"},
    {"CHECKSIPDOMAIN", Kind::Other, "В PJSIP нет соответствия: домены задаются разделами domain_alias"},
};

void scanLine(QByteArrayView code, int lineIndex, qsizetype lineAt, bool hint,
              const std::function<bool(QByteArrayView)> &migrated, QList<Ref> *refs)
{
    // lineAt is where code starts in the file, so at is a file offset that rewrite() can splice
    // by.
    auto add = [&](Kind kind, qsizetype i, qsizetype length, QByteArrayView number, QByteArray replacement,
                   const QString &note) {
        Ref ref;
        ref.kind = kind;
        ref.line = lineIndex;
        ref.at = lineAt + i;
        ref.text = code.sliced(i, length).toByteArray();
        ref.number = number.toByteArray();
        ref.replacement = std::move(replacement);
        ref.note = note;
        refs->append(ref);
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        // Only positions that start a word are tried, so "XSIP/1" or "MYSIPPEER(" never match.
        if (!isWordChar(code[i]) || (i > 0 && isWordChar(code[i - 1])))
            continue;
        if (wordAt(code, i, "SIP") && i + 3 < code.size() && code[i + 3] == '/') {
            // SIP/resource up to the next separator of a dial string.
            qsizetype end = i + 4;
            int braces = 0;
            // Braces are counted so that a separator inside ${...} does not end the resource: in
            // "Dial(SIP/${P},30)" the resource is "${P}", which gets the variable note.
            while (end < code.size()) {
                const char c = code[end];
                if (c == '{')
                    ++braces;
                else if (c == '}')
                    --braces;
                else if (braces <= 0 && (c == '&' || c == ',' || c == ')' || c == '|' || c == '"'
                                         || ConfigSyntax::isBlank(c)))
                    break;
                ++end;
            }
            const QByteArrayView resource = code.sliced(i + 4, end - i - 4);
            const Kind kind = hint ? Kind::Hint : Kind::Channel;
            // SIP/N, SIP/N/EXTEN, SIP/EXTEN@N
            QByteArrayView peer = resource;
            QByteArrayView exten;
            const qsizetype slash = resource.indexOf('/');
            const qsizetype atSign = resource.indexOf('@');
            // "SIP/101/200" and "SIP/200@101" both give peer 101 and exten 200 and become
            // "PJSIP/200@101"; "SIP/101" becomes "PJSIP/101".
            if (slash >= 0) {
                peer = resource.first(slash);
                exten = resource.sliced(slash + 1);
            } else if (atSign >= 0) {
                exten = resource.first(atSign);
                peer = resource.sliced(atSign + 1);
            }
            if (peer.contains('$')) {
                add(kind, i, end - i, {}, {},
                    QStringLiteral("Номер задан переменной: проверьте вручную, какие номера сюда попадают"));
            } else if (isDigits(peer) && migrated(peer)) {
                QByteArray replacement = "PJSIP/";
                if (!exten.isEmpty())
                    replacement += exten.toByteArray() + '@';
                replacement += peer.toByteArray();
                add(kind, i, end - i, peer, replacement, {});
            }
            // With end - 1, the loop's ++i lands on the separator, so in "SIP/101&SIP/102" the
            // second SIP/ is found next.
            i = end - 1;
            continue;
        }
        // "SIP_HEADER" is 10 bytes, so the "(" is at i + 10; "SIP_HEADER(X-Id)" becomes
        // "PJSIP_HEADER(read,X-Id)", with any "${" and "}" around it left as they are.
        if (wordAt(code, i, "SIP_HEADER") && i + 10 < code.size() && code[i + 10] == '(') {
            const qsizetype close = closing(code, i + 10);
            if (close > 0) {
                const QByteArrayView args = code.sliced(i + 11, close - i - 11);
                add(Kind::Header, i, close + 1 - i, {}, "PJSIP_HEADER(read," + args.toByteArray() + ')', {});
                i = close;
            }
            continue;
        }
        if (wordAt(code, i, "SIPPEER") && i + 7 < code.size() && code[i + 7] == '(') {
            const qsizetype close = closing(code, i + 7);
            if (close < 0)
                continue;
            const QByteArrayView args = code.sliced(i + 8, close - i - 8);
            const qsizetype comma = args.indexOf(',');
            const QByteArrayView peer = ConfigSyntax::strip(comma < 0 ? args : args.first(comma));
            // Without a comma the item is taken as "ip"; otherwise the item is everything after
            // the first comma, so "SIPPEER(101,mailbox)" becomes "PJSIP_ENDPOINT(101,mailboxes)".
            const QByteArrayView item = comma < 0 ? QByteArrayView("ip") : ConfigSyntax::strip(args.sliced(comma + 1));
            const qsizetype length = close + 1 - i;
            if (peer.contains('$')) {
                add(Kind::Peer, i, length, {}, {},
                    QStringLiteral("Номер задан переменной: проверьте вручную, какие номера сюда попадают"));
            } else if (isDigits(peer) && migrated(peer)) {
                const PeerItem *found = nullptr;
                for (const PeerItem &p : kPeerItems) {
                    if (equalsNoCase(item, p.item))
                        found = &p;
                }
                if (found) {
                    add(Kind::Peer, i, length, peer,
                        "PJSIP_ENDPOINT(" + peer.toByteArray() + ',' + QByteArray(found->option) + ')', {});
                } else {
                    add(Kind::Peer, i, length, peer, {},
                        QStringLiteral("Пункт «%1» не является параметром endpoint: в PJSIP его дают PJSIP_AOR, "
                                       "PJSIP_CONTACT или CHANNEL, перенесите вручную")
                            .arg(QString::fromUtf8(item)));
                }
            }
            i = close;
            continue;
        }
        for (const Unmapped &u : kUnmapped) {
            const QByteArrayView word(u.word);
            if (wordAt(code, i, word) && i + word.size() < code.size() && code[i + word.size()] == '(') {
                const qsizetype close = closing(code, i + word.size());
                // An unclosed call runs to the end of the code, so its Ref still covers the rest
                // of the line.
                const qsizetype length = (close < 0 ? code.size() : close + 1) - i;
                add(u.kind, i, length, {}, {}, QString::fromUtf8(u.note));
                i += length - 1;
                break;
            }
        }
    }
}

bool isHintLine(QByteArrayView code)
{
    // exten => N,hint,...: the priority is the word "hint".
    const qsizetype arrow = code.indexOf("=>");
    if (arrow < 0)
        return false;
    const qsizetype comma = code.indexOf(',', arrow);
    if (comma < 0)
        return false;
    const qsizetype next = code.indexOf(',', comma + 1);
    if (next < 0)
        return false;
    return equalsNoCase(ConfigSyntax::strip(code.sliced(comma + 1, next - comma - 1)), "hint");
}

} // namespace

QList<Ref> find(QByteArrayView content, const std::function<bool(QByteArrayView)> &migrated)
{
    QList<Ref> refs;
    qsizetype at = 0;
    int index = 0;
    bool inBlock = false;
    // at is the start of the current line and index is its number from 0; a last line without LF
    // ends the loop.
    while (at < content.size()) {
        const qsizetype lf = ConfigSyntax::indexOf(content, '\n', at);
        const qsizetype end = lf < 0 ? content.size() : lf;
        QByteArrayView line = content.sliced(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        // extensions.conf knows ";--" ... "--;" block comments as every
        // configuration file does.
        qsizetype from = 0;
        // Inside a block comment the line is comment up to its "--;", or entirely when it has
        // none.
        if (inBlock) {
            const qsizetype close = line.indexOf("--;");
            if (close < 0) {
                from = line.size();
            } else {
                from = close + 3;
                inBlock = false;
            }
        }
        QByteArrayView code = line.sliced(from).first(codeEnd(line.sliced(from)));
        // A block opens where the code's ending ";" is followed by "--" and no "--;" follows later
        // on the same line; the +2 check keeps ";--" within the line.
        if (from + code.size() + 2 < line.size() && line.sliced(from + code.size()).startsWith(";--")
            && !line.sliced(from + code.size() + 3).contains("--;"))
            inBlock = true;
        if (!code.isEmpty())
            scanLine(code, index, at + from, isHintLine(code), migrated, &refs);
        if (lf < 0)
            break;
        at = lf + 1;
        ++index;
    }
    return refs;
}

QByteArray rewrite(QByteArrayView content, const QList<Ref> &refs)
{
    // Only mapping Refs are applied, in offset order, whatever order the list has.
    QList<const Ref *> order;
    for (const Ref &ref : refs) {
        if (ref.maps())
            order.append(&ref);
    }
    std::sort(order.begin(), order.end(), [](const Ref *a, const Ref *b) { return a->at < b->at; });
    QByteArray out;
    out.reserve(content.size() + order.size() * 8);
    qsizetype copied = 0;
    for (const Ref *ref : order) {
        // A Ref overlapping one already applied, running past the end, or whose text no longer
        // stands at its offset leaves the bytes as they are.
        if (ref->at < copied || ref->at + ref->text.size() > content.size()
            || content.sliced(ref->at, ref->text.size()) != ref->text)
            continue; // not this content's reference
        out.append(content.sliced(copied, ref->at - copied));
        out.append(ref->replacement);
        copied = ref->at + ref->text.size();
    }
    // The bytes after the last replacement, or all of content when none was applied.
    out.append(content.sliced(copied));
    return out;
}

QByteArrayView lineText(QByteArrayView content, int line)
{
    qsizetype at = 0;
    // Lines are counted by LF, as find() counts them, so Ref::line gives back the same line; a
    // line past the end gives an empty view.
    for (int i = 0; i < line; ++i) {
        const qsizetype lf = ConfigSyntax::indexOf(content, '\n', at);
        if (lf < 0)
            return {};
        at = lf + 1;
    }
    const qsizetype lf = ConfigSyntax::indexOf(content, '\n', at);
    QByteArrayView text = content.sliced(at, (lf < 0 ? content.size() : lf) - at);
    if (text.endsWith('\r'))
        text.chop(1);
    return text;
}

} // namespace DialplanRefs
