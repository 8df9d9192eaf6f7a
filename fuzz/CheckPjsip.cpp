// pjsip.conf read and changed on any file: the reading never fails, every
// operation's edits stay in order, inside the file and inside the number's
// objects, the lines outside them come back as they were, and the file reads
// back as the operation says.
#include "EditChecks.h"
#include "FuzzChecks.h"

#include "peers/ConfigSections.h"
#include "peers/EffectiveValues.h"
#include "peers/NumberBase.h"
#include "peers/PjsipEdits.h"
#include "peers/PjsipModel.h"
#include "validation/ConfigCheck.h"

#include <QHash>

namespace FuzzChecks {

namespace {

using namespace PeerBase;

// Inside: a line of one of the objects' sections given, or an insertion
// right after one's last line.
QString checkEdits(const ParsedBase &base, const AsteriskConfig::Sections &x, const LineEdits &edits,
                   const QList<qint32> &sections)
{
    return FuzzChecks::checkEdits(base, edits, [&](qsizetype line, bool insertion) {
        for (const qint32 s : sections) {
            if (line >= x[s].header && (insertion ? line <= x[s].end : line < x[s].end))
                return true;
        }
        return false;
    });
}

QList<QByteArray> numbersOf(const QByteArray &bytes)
{
    return NumberBase(ParsedBase(bytes), SipDriver::Pjsip).numbers().toList();
}

bool sameVariables(const Effective::Variables &a, const Effective::Variables &b)
{
    if (a.list().size() != b.list().size())
        return false;
    for (qsizetype i = 0; i < a.list().size(); ++i) {
        const Effective::Variable &v = a.list()[i];
        const Effective::Variable &w = b.list()[i];
        if (v.name != w.name || v.value != w.value || v.line != w.line || v.at != w.at || v.section != w.section
            || v.inherited != w.inherited || v.object != w.object || v.appended != w.appended)
            return false;
    }
    return true;
}

// The same sections where both files have lines (a file with a block comment
// is read line by line through the comment filter; one without, by a quicker way).
bool sameSections(const AsteriskConfig::Sections &a, const AsteriskConfig::Sections &b)
{
    if (a.count() != b.count() || a.refusal().line != b.refusal().line || a.refusal().text != b.refusal().text
        || a.hasDirectives() != b.hasDirectives() || a.notedAppended() != b.notedAppended())
        return false;
    for (qsizetype s = 0; s < a.count(); ++s) {
        const AsteriskConfig::Section &x = a[s];
        const AsteriskConfig::Section &y = b[s];
        if (x.header != y.header || x.at != y.at || x.name != y.name || x.target != y.target
            || x.baseCount != y.baseCount || x.firstAddition != y.firstAddition || x.nextAddition != y.nextAddition
            || x.depth != y.depth || x.flags != y.flags || a.bases(s) != b.bases(s) || a.noted(s) != b.noted(s)
            || a.firstNamedAs(qint32(s)) != b.firstNamedAs(qint32(s)) || a.nextNamed(qint32(s)) != b.nextNamed(qint32(s)))
            return false;
        if (s + 1 < a.count() && (x.end != y.end || x.endAt != y.endAt))
            return false;
    }
    return true;
}

} // namespace

// The input is a file, optionally followed by a NUL and a text that serves as
// the new context and an added line.
QString pjsipOperations(const QByteArray &data)
{
    const qsizetype cut = data.indexOf('\0');
    const ParsedBase parsed(cut < 0 ? data : data.left(cut));
    const QByteArray text = cut < 0 ? QByteArray("office") : data.mid(cut + 1);
    const NumberBase base(parsed, SipDriver::Pjsip);
    const Pjsip::Model &model = base.pjsip();
    const AsteriskConfig::Sections &x = model.sections();
    const QList<QByteArray> numbers = base.numbers().toList();
    QString broken;

    // Every section's values can be taken (templates, additions, "+="), and
    // read the same with copied sections read once.
    Effective::Copies copies;
    for (qsizetype s = 0; s < x.count() && s < 64; ++s) {
        const Effective::Variables plain = Effective::of(x, s);
        const Effective::Variables once = Effective::of(x, s, &copies);
        FUZZ_EXPECT(sameVariables(plain, once), "values read with copies read once differ");
    }
    FUZZ_EXPECT(sameSections(x, *AsteriskConfig::Sections::read(parsed.data().toByteArray() + "\n;-- --;\n", "type")),
                "the sections read differently with a block comment at the end");
    // A file Asterisk refuses as a whole is read, not changed by these rules.
    if (numbers.isEmpty() || x.refusal().refused())
        return {};

    const QByteArray number = numbers[qHash(data) % size_t(numbers.size())];
    const Pjsip::NumberObjects objects = model.objectsOf(number);
    FUZZ_EXPECT(!objects.endpoints.isEmpty(), "a listed number has no endpoint");

    const ContextChange change = ChangePeerContext(base, number, text);
    if (!(broken = checkEdits(parsed, x, change.edits, objects.sections)).isEmpty())
        return QStringLiteral("context change: ") + broken;
    if (change.outcome == ContextOutcome::Changed && !change.edits.isEmpty()) {
        const QByteArray after = parsed.render(change.edits);
        // A context holding a block comment's end ("--;") hides what follows
        // from Asterisk; no write lets that through: the check calls it a new
        // error. Any other change of the list is the operation's fault.
        FUZZ_EXPECT(numbersOf(after) == numbers
                        || !ConfigCheck::newErrors(ConfigCheck::check(ConfigCheck::Kind::Pjsip, parsed.data()),
                                                   ConfigCheck::check(ConfigCheck::Kind::Pjsip, after))
                                .isEmpty(),
                    "context change: the number list changed, and the check lets it be written");
        const ParsedBase afterBase(after);
        const NumberBase again(afterBase, SipDriver::Pjsip);
        const QList<QByteArray> contexts = collectPeer(again, number).contexts;
        const bool plain = !text.contains(';') && !text.contains('\\') && text.trimmed() == text;
        FUZZ_EXPECT(!plain || (!contexts.isEmpty() && contexts.last() == text),
                    "context change: the endpoint does not read the new context");
    }

    const PeerSections shown = collectPeer(base, number);
    const SectionChange same = ReplacePeerSection(base, number, shown.peerText);
    FUZZ_EXPECT(same.edits.isEmpty(), "text: the unchanged text changes the file");
    QList<QByteArray> edited = shown.peerText;
    edited.append("fuzz_option = 1");
    const SectionChange added = ReplacePeerSection(base, number, edited);
    if (!(broken = checkEdits(parsed, x, added.edits, objects.sections)).isEmpty())
        return QStringLiteral("text: ") + broken;
    if (added.outcome == SectionOutcome::Changed)
        FUZZ_EXPECT(numbersOf(parsed.render(added.edits)) == numbers, "text: the number list changed");

    const PeerDeletion deletion = DeletePeer(base, number);
    if (!(broken = checkEdits(parsed, x, deletion.edits, objects.sections)).isEmpty())
        return QStringLiteral("deletion: ") + broken;
    if (deletion.outcome == DeleteOutcome::Deleted) {
        QList<QByteArray> rest = numbers;
        rest.removeAll(number);
        FUZZ_EXPECT(numbersOf(parsed.render(deletion.edits)) == rest,
                    "deletion: the number list lost other numbers or kept this one");
    } else {
        FUZZ_EXPECT(deletion.edits.isEmpty(), "deletion: refused, but with edits");
    }

    // The check over every number: its edits stay inside numbers' objects,
    // and the repaired file reads back with the same numbers.
    const std::shared_ptr<const CheckReport> check = CheckBase(base, base.numbers());
    FUZZ_EXPECT(check->rowCount() == numbers.size(), "check: not one row per number");
    QList<qint32> all;
    for (const QByteArray &n : numbers)
        all += model.objectsOf(n).sections;
    std::sort(all.begin(), all.end());
    if (!(broken = checkEdits(parsed, x, check->edits(), all)).isEmpty())
        return QStringLiteral("check: ") + broken;
    if (!check->edits().isEmpty())
        FUZZ_EXPECT(numbersOf(parsed.render(check->edits())) == numbers, "check: the number list changed");

    NewPeer peer;
    peer.number = QByteArray::number(numbers.size() + 7000);
    peer.user = peer.number;
    peer.secret = "secret";
    peer.context = "office";
    peer.codec = "alaw";
    peer.host = "dynamic";
    const PeerAppend append = AppendPeer(base, peer);
    if (append.problem == NewPeerProblem::None)
        FUZZ_EXPECT(numbersOf(parsed.render(append.edits)) == numbers + QList<QByteArray>{peer.number},
                    "new number: the number list is not the old one and the new number");
    else
        FUZZ_EXPECT(append.edits.isEmpty(), "new number: refused, but with edits");
    return {};
}

} // namespace FuzzChecks
