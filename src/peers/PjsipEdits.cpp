#include "peers/PjsipEdits.h"

#include "peers/EffectiveValues.h"
#include "peers/LineDiff.h"
#include "peers/SipRules.h"

#include <algorithm>

namespace Pjsip {

using AsteriskConfig::ContentLine;
using AsteriskConfig::Sections;
using PeerBase::LineEdit;
using PeerBase::LineEdits;

namespace {

bool within(QByteArrayView part, QByteArrayView whole)
{
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

// A line whose comments may reach over other lines.
bool hasBlockMarks(QByteArrayView text)
{
    return text.contains(";--") || text.contains("--;");
}

// The header line of a section, and whether a line added right after it
// would stand in a block comment.
struct HeaderLine {
    TextLine line;
    QByteArrayView content;
    int depthAfter = 0;
};

HeaderLine headerOf(const Sections &x, qsizetype s)
{
    const ContentLine l = x.headerLine(s);
    HeaderLine out;
    out.line = TextLine{l.line.index, l.line.at, l.line.text, l.depthAfter, l.line.next};
    out.content = within(l.content, l.line.text) ? l.content : QByteArrayView();
    out.depthAfter = l.depthAfter;
    return out;
}

// Removes a line the reader takes: the whole line, or, where a block comment
// starts or ends in it, all of it but its comments. False when the content is
// not a part of the line as written (a comment in its middle).
bool removeLine(qsizetype index, qsizetype at, QByteArrayView text, QByteArrayView content, LineEdits *edits)
{
    if (hasBlockMarks(text)) {
        std::optional<QByteArray> rest = withContent(text, content, {});
        if (!rest)
            return false;
        while (rest->endsWith(' ') || rest->endsWith('\t'))
            rest->chop(1);
        if (!ConfigSyntax::strip(*rest).isEmpty()) {
            edits->append(lineEdit(index, 1, {*rest}, at));
            return true;
        }
    }
    if (!edits->isEmpty() && edits->last().lines.isEmpty() && edits->last().first + edits->last().count == index) {
        ++edits->last().count;
        return true;
    }
    edits->append(lineEdit(index, 1, {}, at));
    return true;
}

// The edits that turn a section's shown lines into `edited` (the line diff of
// the number's text).
bool diffSection(const QList<TextLine> &old, const TextLine &header, const QList<QByteArray> &edited,
                 LineEdits *edits)
{
    // Lines added after one that leaves a block comment open (or, after a
    // stray "--;", closed below zero) would be comments.
    return LineDiff::appendEdits(old, header, edited, edits, [](const TextLine &l) { return l.depthAfter == 0; });
}

bool isHeaderText(QByteArrayView line)
{
    return ConfigSyntax::strip(line).startsWith('[');
}

} // namespace

LineEdit lineEdit(qsizetype first, qsizetype count, const QList<QByteArray> &lines, qsizetype at)
{
    LineEdit edit{first, count, lines};
    edit.at = at;
    return edit;
}

std::optional<QByteArray> withContent(QByteArrayView line, QByteArrayView content, QByteArrayView replacement)
{
    // A "--;" the reader takes as text (no block comment open) makes it read
    // the rest of the file as a comment: rewriting that line would change
    // every line after it.
    if (content.isEmpty() || !within(content, line) || content.contains("--;"))
        return std::nullopt;
    const qsizetype start = content.data() - line.data();
    QByteArray out;
    out.reserve(line.size() - content.size() + replacement.size());
    out.append(line.first(start));
    out.append(replacement);
    out.append(line.sliced(start + content.size()));
    return out;
}

LineEdits sorted(LineEdits edits)
{
    // Stable: insertions at one place keep the order they were made in, and
    // come before a change of the line they stand before.
    const auto before = [](const LineEdit &a, const LineEdit &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return a.count < b.count;
    };
    // A list in file order (a switch over a list in file order) is in order already.
    if (!std::is_sorted(edits.cbegin(), edits.cend(), before))
        std::stable_sort(edits.begin(), edits.end(), before);
    LineEdits out;
    out.reserve(edits.size());
    for (LineEdit &e : edits) {
        if (!out.isEmpty() && e.count == 0 && out.last().count == 0 && out.last().first == e.first)
            out.last().lines.append(e.lines);
        else
            out.append(std::move(e));
    }
    return out;
}

QList<TextLine> shownLines(const Sections &x, qsizetype s)
{
    QList<TextLine> out;
    x.forEachLine(
        s,
        [&out](const ContentLine &l) {
            if (!l.content.isEmpty())
                out.append(TextLine{l.line.index, l.line.at, l.line.text, l.depthAfter, l.line.next});
        },
        true);
    return out;
}

NumberView viewOf(const Model &model, QByteArrayView number)
{
    NumberView view;
    const NumberObjects o = model.objectsOf(number);
    if (o.endpoints.isEmpty())
        return view;
    view.found = true;
    const Sections &x = model.sections();
    for (const qint32 s : o.sections) {
        view.text.append(headerOf(x, s).line.text.toByteArray());
        for (const TextLine &l : shownLines(x, s))
            view.text.append(l.text.toByteArray());
    }
    const Effective::Variables vars = Effective::lastOnly(x, o.endpoints.first(), "context");
    if (const Effective::Variable *context = vars.last("context")) {
        view.hasContext = true;
        view.context = context->value.toByteArray();
    }
    return view;
}

static Placement replacing(qsizetype line, qsizetype at, QByteArrayView before, const QByteArray &after)
{
    Placement p;
    p.kind = Placement::Replace;
    p.line = line;
    p.at = at;
    p.before = before;
    p.after = after;
    return p;
}

Placement placeOption(const Sections &x, qint32 object, const Effective::Variables &vars, QByteArrayView key,
                      const QList<QByteArrayView> &lastOf, const QByteArray &line, bool replaceInForce)
{
    const Effective::Variable *inForce = replaceInForce ? vars.last(key) : nullptr;
    const bool inherited = inForce && inForce->inherited;
    if (inForce && (inForce->inherited || inForce->appended))
        inForce = nullptr;
    Placement p;
    // With no block comment reaching over lines, the line in force reads the
    // same alone: rewritten without a walk over the object's lines.
    if (inForce && !x.blocksReach() && inForce->at >= 0) {
        PeerBase::LineWalker reader(x.data().data(), x.data().size(), inForce->line, inForce->at, x.data().size());
        PeerBase::Line l;
        if (reader.next(&l)) {
            ConfigSyntax::CommentFilter filter;
            QByteArray scratch;
            const QByteArrayView content =
                AsteriskConfig::inLine(filter.filter(l.text, &scratch).content, l.text, scratch);
            // The whole line is its content (mostly so): the new line is the given one.
            if (!content.isEmpty() && content.data() == l.text.data() && content.size() == l.text.size()
                && !content.contains("--;"))
                return replacing(l.index, l.at, l.text, line);
            const std::optional<QByteArray> replaced =
                within(content, l.text) ? withContent(l.text, content, line) : std::nullopt;
            if (replaced)
                return replacing(l.index, l.at, l.text, *replaced);
        }
    }
    struct Own {
        qsizetype index = -1;
        qsizetype at = -1;
        QByteArrayView text;
        QByteArrayView content;
        int depthAfter = 0;
        qsizetype next = -1;
    };
    Own lastOwn;
    Own held;
    QList<qint32> own{object};
    for (qint32 a = x[object].firstAddition; a >= 0; a = x[a].nextAddition)
        own.append(a);
    for (const qint32 s : own) {
        x.forEachLine(
            s,
            [&](const ContentLine &l) {
                if (l.content.isEmpty())
                    return;
                const ConfigSyntax::Assignment a = ConfigSyntax::parseAssignment(l.content);
                if (a.kind == ConfigSyntax::Assignment::NoEquals)
                    return;
                const Own here{l.line.index, l.line.at, l.line.text,
                               within(l.content, l.line.text) ? l.content : QByteArrayView(), l.depthAfter,
                               l.line.next};
                if (inForce && inForce->line == l.line.index)
                    held = here;
                for (const QByteArrayView k : lastOf) {
                    if (ConfigSyntax::equalsNoCase(a.name, k))
                        lastOwn = here;
                }
            },
            true);
    }
    if (held.index >= 0) {
        if (const std::optional<QByteArray> replaced = withContent(held.text, held.content, line))
            return replacing(held.index, held.at, held.text, *replaced);
        if (lastOwn.index < held.index)
            lastOwn = held;
    }
    p.line = lastOwn.index;
    p.next = lastOwn.next;
    int depth = lastOwn.depthAfter;
    // An addition with bases copies their lines where its header stands, so
    // a value in force from them is overridden only below that header.
    qint32 inheriting = -1;
    for (const qint32 s : own) {
        if (s != object && x[s].baseCount > 0)
            inheriting = s;
    }
    if (inherited && inheriting >= 0) {
        const HeaderLine header = headerOf(x, inheriting);
        if (p.line < header.line.index) {
            p.line = header.line.index;
            p.next = header.line.next;
            depth = header.depthAfter;
        }
    }
    if (p.line < 0) {
        // After the header, or after the section's own "type" line when that
        // comes first, as it mostly does.
        const HeaderLine header = headerOf(x, object);
        p.line = header.line.index;
        p.next = header.line.next;
        depth = header.depthAfter;
        const QList<TextLine> lines = shownLines(x, object);
        if (depth == 0 && !lines.isEmpty() && lines.first().index == p.line + 1) {
            QByteArray scratch;
            ConfigSyntax::CommentFilter filter;
            const QByteArrayView content = filter.filter(lines.first().text, &scratch).content;
            const ConfigSyntax::Assignment a = ConfigSyntax::parseAssignment(content);
            if (a.kind != ConfigSyntax::Assignment::NoEquals && ConfigSyntax::equalsNoCase(a.name, "type")) {
                p.line = lines.first().index;
                p.next = lines.first().next;
                depth = lines.first().depthAfter;
            }
        }
    }
    p.after = line;
    // Below zero after a stray "--;": the reader skips what follows too.
    p.kind = depth != 0 ? Placement::InComment : Placement::Insert;
    return p;
}

QByteArray contextLine(const QByteArray &context)
{
    return "context = " + context;
}

Edit changeContext(const Model &model, QByteArrayView number, const QByteArray &context, qsizetype *hint,
                   const QByteArray *line)
{
    Edit result;
    if (PeerBase::holdsLineBreak(context)) {
        result.outcome = EditOutcome::Refused;
        return result;
    }
    // Only the endpoint is changed: its other objects need not be looked up.
    const qint32 endpoint = model.endpointOf(number, hint);
    if (endpoint < 0)
        return result;
    result.object = endpoint;
    const Sections &x = model.sections();
    // placeOption asks only for the context in force.
    const Effective::Variables vars = Effective::lastOnly(x, endpoint, "context");
    // The endpoint's own line in force; else a line of its own after its
    // last context line or its header.
    const Placement p = placeOption(x, endpoint, vars, "context", {"context"}, line ? *line : contextLine(context), true);
    result.line = p.line;
    switch (p.kind) {
    case Placement::Replace:
        result.outcome = EditOutcome::Changed;
        result.edits.append(lineEdit(p.line, 1, {p.after}, p.at));
        break;
    case Placement::Insert:
        result.outcome = EditOutcome::Changed;
        result.edits.append(lineEdit(p.line + 1, 0, {p.after}, p.next));
        break;
    case Placement::InComment:
        result.outcome = EditOutcome::InComment;
        break;
    }
    return result;
}

Edit replaceText(const Model &model, QByteArrayView number, const QList<QByteArray> &edited)
{
    Edit result;
    const NumberObjects o = model.objectsOf(number);
    if (o.endpoints.isEmpty())
        return result;
    const Sections &x = model.sections();
    QList<HeaderLine> headers;
    for (const qint32 s : o.sections)
        headers.append(headerOf(x, s));

    // Lines before the first header count as added at the top of the first section.
    QList<QList<QByteArray>> bodies(o.sections.size());
    qsizetype seen = 0;
    for (const QByteArray &line : edited) {
        if (line.isEmpty())
            continue;
        if (isHeaderText(line)) {
            if (seen >= headers.size()) {
                result.outcome = EditOutcome::HeaderAdded;
                result.header = line;
                return result;
            }
            if (line != headers[seen].line.text) {
                result.outcome = EditOutcome::HeaderChanged;
                result.header = headers[seen].line.text.toByteArray();
                result.line = headers[seen].line.index;
                return result;
            }
            ++seen;
            continue;
        }
        bodies[qMax<qsizetype>(seen - 1, 0)].append(line);
    }
    if (seen < headers.size()) {
        result.outcome = EditOutcome::HeaderRemoved;
        result.header = headers[seen].line.text.toByteArray();
        result.line = headers[seen].line.index;
        return result;
    }
    for (qsizetype k = 0; k < o.sections.size(); ++k) {
        if (!diffSection(shownLines(x, o.sections[k]), headers[k].line, bodies[k], &result.edits)) {
            result.outcome = EditOutcome::InComment;
            result.edits.clear();
            return result;
        }
    }
    result.edits = sorted(result.edits);
    result.outcome = result.edits.isEmpty() ? EditOutcome::Unchanged : EditOutcome::Changed;
    return result;
}

Edit deleteNumber(const Model &model, QByteArrayView number)
{
    Edit result;
    const NumberObjects o = model.objectsOf(number);
    if (o.endpoints.isEmpty())
        return result;
    const Sections &x = model.sections();

    QList<qint32> objects = o.endpoints + o.identifies;
    // An auth or aor another object names stays.
    auto unshared = [&](const QList<qint32> &candidates, Type type) {
        for (const qint32 s : candidates) {
            const QList<qint32> users = model.referencesTo(x[s].name, type);
            if (std::all_of(users.cbegin(), users.cend(), [&](qint32 user) { return o.endpoints.contains(user); }))
                objects.append(s);
        }
    };
    unshared(o.auths, Type::Auth);
    unshared(o.aors, Type::Aor);

    std::vector<bool> gone(size_t(x.count()), false);
    QList<qint32> sections;
    for (const qint32 s : objects) {
        for (qint32 t = s; t >= 0; t = t == s ? x[s].firstAddition : x[t].nextAddition) {
            if (!gone[size_t(t)]) {
                gone[size_t(t)] = true;
                sections.append(t);
            }
        }
    }
    std::sort(sections.begin(), sections.end());

    // A section left behind that copies one of them would make the file invalid.
    for (qint32 s = 0; s < qint32(x.count()); ++s) {
        if (gone[size_t(s)])
            continue;
        for (const qint32 base : x.bases(s)) {
            if (gone[size_t(base)]) {
                result.outcome = EditOutcome::Inherited;
                result.header = headerOf(x, s).line.text.toByteArray();
                result.line = x[s].header;
                return result;
            }
        }
    }

    for (const qint32 s : sections) {
        bool ok = true;
        x.forEachLine(s, [&](const ContentLine &l) {
            if (ok && !l.content.isEmpty())
                ok = removeLine(l.line.index, l.line.at, l.line.text, l.content, &result.edits);
            if (!ok && result.line < 0)
                result.line = l.line.index;
        });
        if (!ok) {
            result.outcome = EditOutcome::InComment;
            result.edits.clear();
            return result;
        }
    }
    result.outcome = EditOutcome::Changed;
    return result;
}

std::optional<QByteArray> contextOf(const Model &model, QByteArrayView number, qsizetype *hint)
{
    const qint32 endpoint = model.endpointOf(number, hint);
    if (endpoint < 0)
        return std::nullopt;
    const Effective::Variables vars = Effective::lastOnly(model.sections(), endpoint, "context");
    const Effective::Variable *context = vars.last("context");
    if (!context)
        return std::nullopt;
    return context->value.toByteArray();
}

QList<QByteArray> newNumberLines(const PeerBase::NewPeer &peer)
{
    auto yesNo = [](bool on) { return on ? QByteArray("yes") : QByteArray("no"); };
    QList<QByteArray> lines{
        '[' + peer.number + ']',
        "type = endpoint",
        "context = " + peer.context,
        "disallow = all",
        "allow = " + peer.codec,
        "auth = " + peer.number,
        "aors = " + peer.number,
        "direct_media = " + yesNo(peer.canreinvite),
    };
    if (peer.nat)
        lines << "rtp_symmetric = yes"
              << "force_rport = yes"
              << "rewrite_contact = yes";
    lines << QByteArray() << '[' + peer.number + ']' << "type = auth"
          << "auth_type = userpass"
          << "username = " + peer.user << "password = " + peer.secret << QByteArray() << '[' + peer.number + ']'
          << "type = aor";
    // A phone that registers needs room for its contact: with the default 0
    // the exchange answers every REGISTER with 403.
    lines << (peer.host == "dynamic" ? QByteArray("max_contacts = 1") : "contact = sip:" + peer.host);
    lines << QByteArray();
    return lines;
}

PeerBase::PeerAppend appendNumber(const Model &model, const PeerBase::NewPeer &peer)
{
    using PeerBase::NewPeerProblem;
    const QList<const QByteArray *> values = {&peer.number, &peer.user,  &peer.secret,
                                              &peer.context, &peer.codec, &peer.host};
    for (const QByteArray *value : values) {
        if (value->isEmpty())
            return {NewPeerProblem::EmptyField, {}};
        if (PeerBase::holdsLineBreak(*value))
            return {NewPeerProblem::LineBreak, {}};
    }
    if (!PeerBase::isListableNumber(peer.number))
        return {NewPeerProblem::BadNumber, {}};
    for (const Type type : {Type::Endpoint, Type::Auth, Type::Aor}) {
        if (model.objectNamed(peer.number, type) >= 0)
            return {NewPeerProblem::Duplicate, {}};
    }
    if (model.sections().endsInComment())
        return {NewPeerProblem::OpenComment, {}};
    return {NewPeerProblem::None,
            {lineEdit(model.sections().lineCount(), 0, newNumberLines(peer), model.sections().data().size())}};
}

} // namespace Pjsip
