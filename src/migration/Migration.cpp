#include "migration/Migration.h"

#include "migration/ChanSipReader.h"
#include "migration/MigrationTable.h"
#include "migration/PjsipSections.h"
#include "app/DisplayText.h"
#include "peers/PeerEdits.h"
#include "validation/ConfigSyntax.h"
#include "validation/OptionLists.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace Migration {

namespace {

using PeerBase::LineEdit;
using PeerBase::LineEdits;
using PeerBase::ParsedBase;

using PeerMapping::Object;

// The comment at the end of a key's line: from its first ";" that is not "\;".
QByteArrayView trailingComment(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == ';')
            return text.sliced(i);
    }
    return {};
}

// The line that ends right before *at (a line start), found from its end:
// "\n", "\r\n" and a lone "\r" each end a line. *at becomes its start.
QByteArrayView lineBefore(QByteArrayView data, qsizetype *at)
{
    qsizetype end = *at - 1; // the byte that ends the line
    if (data[end] == '\n' && end > 0 && data[end - 1] == '\r')
        --end;
    qsizetype start = end;
    while (start > 0 && data[start - 1] != '\n' && data[start - 1] != '\r')
        --start;
    *at = start;
    return data.sliced(start, end - start);
}

QByteArray eolOf(QByteArrayView content, bool crlfDefault)
{
    const qsizetype lf = content.indexOf('\n');
    if (lf < 0)
        return crlfDefault ? "\r\n" : "\n";
    return lf > 0 && content[lf - 1] == '\r' ? "\r\n" : "\n";
}

class Planner
{
public:
    Planner(const ParsedBase &sip, QByteArrayView pjsip)
        : m_sip(sip)
        , m_reader(sip.data())
        , m_target(AsteriskConfig::Sections::read(pjsip))
        , m_eol(eolOf(pjsip.isEmpty() ? sip.data() : pjsip, sip.isCrLfThroughout()))
    {
        // chan_sip starts every peer from the [general] values of the keys
        // both know (context, codecs, dtmfmode, nat, language...); a PJSIP
        // endpoint has no such defaults, so they are written out.
        const qsizetype general = m_reader.numberSection("general");
        if (general < 0)
            return;
        const auto &peerKeys = OptionLists::chanSipKeys(OptionLists::SipSection::Peer);
        for (PeerMapping::Var v : m_reader.vars(general)) {
            const MigrationTable::Entry *entry = MigrationTable::find(v.name);
            if (!entry || !peerKeys.contains(v.name))
                continue;
            switch (entry->rule) {
            case MigrationTable::Rule::Copy:
            case MigrationTable::Rule::List:
            case MigrationTable::Rule::Codecs:
            case MigrationTable::Rule::Dtmf:
            case MigrationTable::Rule::Nat:
            case MigrationTable::Rule::Media:
            case MigrationTable::Rule::Qualify:
            case MigrationTable::Rule::QualifyFreq:
                v.own = false;
                m_defaults.append(v);
                break;
            default:
                break;
            }
        }
    }

    // s's values after [general]'s, in a list used again for every section.
    const QList<PeerMapping::Var> &vars(qsizetype s)
    {
        m_reader.vars(s, m_defaults, &m_vars);
        return m_vars;
    }

    const QByteArray &eol() const { return m_eol; }

    // The mapping of a chan_sip template as a base of others.
    const PeerMapping::Result &templateMap(qsizetype s)
    {
        auto found = m_templateMaps.constFind(s);
        if (found != m_templateMaps.constEnd())
            return *found;
        const QByteArray name = m_reader.sections()[s].name.toByteArray();
        return *m_templateMaps.insert(s, PeerMapping::map(name, vars(s), true));
    }

    PjsipSections::Source source(qsizetype s, bool isTemplate)
    {
        PjsipSections::Source source;
        source.name = m_reader.sections()[s].name.toByteArray();
        source.isTemplate = isTemplate;
        for (const qsizetype base : m_reader.templateBases(s)) {
            source.bases.append(m_reader.sections()[base].name.toByteArray());
            source.baseMaps.append(templateMap(base));
        }
        source.full = isTemplate ? templateMap(s) : PeerMapping::map(source.name, vars(s), false);
        comments(s, &source);
        return source;
    }

    // The PJSIP templates s needs that are neither in the target nor written
    // by this plan already, bases first.
    void templatesFor(qsizetype s, QByteArray *text, QStringList *conflicts, QList<QByteArray> *reused)
    {
        for (const qsizetype base : m_reader.templateBases(s)) {
            if (m_written.contains(base))
                continue;
            templatesFor(base, text, conflicts, reused);
            const PjsipSections::Source src = source(base, true);
            bool clash = false;
            QByteArray mine;
            for (const PjsipSections::Section &section : PjsipSections::render(src, m_eol)) {
                const qint32 existing = m_target->firstNamed(section.name);
                if (existing >= 0 && (*m_target)[existing].isTemplate()) {
                    if (!reused->contains(section.name))
                        reused->append(section.name);
                    continue;
                }
                if (existing >= 0) {
                    conflicts->append(conflictText(existing));
                    clash = true;
                }
                mine += section.text;
            }
            if (clash)
                continue;
            m_written.insert(base);
            *text += mine;
        }
    }

    // The templates templatesFor() wrote since the last number that moved
    // are written by none when this one does not move either.
    void forgetTemplates() { m_written = m_kept; }
    void keepTemplates() { m_kept = m_written; }

    // Every section of the target named like the number (templates aside):
    // whatever its type, writing ours beside it is not ours to decide.
    QStringList conflictsOf(QByteArrayView number) const
    {
        QStringList list;
        for (qint32 s = m_target->firstNamed(number); s >= 0; s = m_target->nextNamed(s)) {
            if (!(*m_target)[s].isTemplate())
                list.append(conflictText(s));
        }
        return list;
    }

    QByteArray sectionText(qsizetype s) const
    {
        QByteArray text;
        for (const qsizetype own : m_reader.ownSections(s)) {
            const AsteriskConfig::Section &section = m_reader.sections()[own];
            text += m_sip.data().sliced(section.at, section.endAt - section.at).toByteArray();
        }
        return text;
    }

    const ChanSipReader &reader() const { return m_reader; }

private:
    QString conflictText(qsizetype s) const
    {
        const QByteArrayView header = m_target->headerLine(s).line.text;
        return QStringLiteral("строка %1: %2").arg((*m_target)[s].header + 1).arg(QString::fromUtf8(header));
    }

    void comments(qsizetype s, PjsipSections::Source *source) const
    {
        const AsteriskConfig::Section &first = m_reader.sections()[s];
        // Above the header: the comment lines right before it (up to a blank
        // line or a line that is not a comment).
        QList<QByteArray> above;
        const QByteArrayView data = m_sip.data();
        for (qsizetype at = first.at; at > 0;) {
            const QByteArrayView text = lineBefore(data, &at);
            const QByteArrayView stripped = ConfigSyntax::strip(text);
            if (stripped.isEmpty() || stripped[0] != ';')
                break;
            above.prepend(text.toByteArray());
        }
        source->above = above;
        for (const qsizetype own : m_reader.ownSections(s)) {
            m_reader.sections().forEachLine(
                own,
                [&](const AsteriskConfig::ContentLine &l) {
                    if (l.content.isEmpty()) {
                        if (!ConfigSyntax::strip(l.line.text).isEmpty())
                            source->inside.append({int(l.line.index), l.line.text.toByteArray()});
                        return;
                    }
                    const QByteArrayView comment = trailingComment(l.line.text);
                    if (!comment.isEmpty())
                        source->trailing.insert(int(l.line.index), comment.toByteArray());
                },
                true);
            // Comment lines at the very end of a section are most often the
            // next section's: they go with it.
            const qsizetype next = m_reader.sections()[own].end;
            int last = int(next) - 1;
            while (!source->inside.isEmpty() && source->inside.last().first == last
                   && ConfigSyntax::strip(source->inside.last().second).startsWith(';')) {
                source->inside.removeLast();
                --last;
            }
        }
    }

    const ParsedBase &m_sip;
    ChanSipReader m_reader;
    std::shared_ptr<const AsteriskConfig::Sections> m_target;
    QByteArray m_eol;
    QHash<qsizetype, PeerMapping::Result> m_templateMaps;
    QSet<qsizetype> m_written;
    QSet<qsizetype> m_kept;
    QList<PeerMapping::Var> m_defaults;
    QList<PeerMapping::Var> m_vars;
};

} // namespace

using PeerBase::LineEdit;
using PeerBase::LineEdits;
using PeerBase::ParsedBase;

QList<ReportLine> Plan::report() const
{
    QList<ReportLine> lines;
    for (const NumberPlan &number : numbers)
        lines += number.report;
    return lines;
}

int Plan::movedCount() const
{
    return int(std::count_if(numbers.begin(), numbers.end(), [](const NumberPlan &n) { return n.moved(); }));
}

Plan plan(const PeerBase::ParsedBase &sip, QByteArrayView pjsip, QByteArrayView dialplan, const Options &options)
{
    Plan result;
    Planner planner(sip, pjsip);
    // The numbers asked, each with its section (found once): every number of
    // sip.conf once when none are asked.
    const ChanSipReader &reader = planner.reader();
    QList<QByteArray> asked = options.numbers;
    QList<qsizetype> askedSections;
    if (asked.isEmpty()) {
        const PeerBase::NumberList all = sip.numbers();
        std::vector<bool> seen(size_t(reader.sections().count()));
        QSet<QByteArrayView> seenMissing;
        asked.reserve(all.size());
        askedSections.reserve(all.size());
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QByteArrayView n = all[i];
            const qsizetype s = reader.numberSection(n);
            if (s >= 0 ? seen[size_t(s)] : seenMissing.contains(n))
                continue;
            if (s >= 0)
                seen[size_t(s)] = true;
            else
                seenMissing.insert(n);
            asked.append(n.toByteArray());
            askedSections.append(s);
        }
    }
    QByteArray appended;
    // Room for what the numbers become (about twice their sip.conf lines):
    // no copies while it grows. Pages that are not written cost nothing.
    if (asked.size() > 1000)
        appended.reserve(sip.size() * 2);
    QByteArray scratch;
    LineEdits removal;
    // By section: the names are exact, so a name is a moved number when its
    // section is one.
    std::vector<bool> moved(size_t(reader.sections().count()));
    // A number asked twice is planned (and written) once.
    std::vector<bool> planned(size_t(reader.sections().count()));
    result.numbers.reserve(asked.size());
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const QByteArray &number = asked[i];
        const qsizetype s = askedSections.isEmpty() ? reader.numberSection(number) : askedSections[i];
        if (s < 0) {
            const QString missing = QString::fromUtf8(number);
            if (!result.notFound.contains(missing))
                result.notFound.append(missing);
            continue;
        }
        if (planned[size_t(s)])
            continue;
        planned[size_t(s)] = true;
        NumberPlan np;
        np.number = number;
        np.line = int(reader.sections()[s].header);
        np.sipText = planner.sectionText(s);
        np.conflicts = planner.conflictsOf(number);
        QByteArray templates;
        if (np.moved())
            planner.templatesFor(s, &templates, &np.conflicts, &result.reusedTemplates);
        if (!np.moved())
            planner.forgetTemplates();
        const PjsipSections::Source source = planner.source(s, false);
        scratch.resize(0); // keeps its room
        scratch += templates;
        PjsipSections::renderTo(source, planner.eol(), &scratch);
        np.pjsipText = QByteArray(scratch.constData(), scratch.size());
        np.report.reserve(source.full.report.size());
        // The plan outlives sip.conf's bytes the mapping points into: a copy.
        for (const PeerMapping::Unmapped &u : source.full.report)
            np.report.append({number, QByteArray(u.key.constData(), u.key.size()), u.note, u.line});
        if (np.moved()) {
            planner.keepTemplates();
            appended += np.pjsipText;
            moved[size_t(s)] = true;
            if (options.remove)
                removal += PeerBase::DeletePeer(sip, number);
        }
        result.numbers.append(np);
    }
    if (!appended.isEmpty()) {
        const QByteArray eol = planner.eol();
        QByteArray before = pjsip.toByteArray();
        if (!before.isEmpty() && !before.endsWith('\n'))
            before += eol;
        if (!before.isEmpty() && !before.endsWith(eol + eol) && before != eol)
            before += eol;
        appended.chop(eol.size()); // no blank line after the last one
        // One encoding per file: the moved text is the target's when the
        // target already says which one it is.
        const auto fromEnc = DisplayText::detect(sip.data());
        const auto toEnc = DisplayText::detect(pjsip);
        if (fromEnc != toEnc && !pjsip.isEmpty() && DisplayText::detect(appended) != toEnc) {
            QByteArray converted;
            QString refused;
            if (DisplayText::encode(DisplayText::decode(appended, fromEnc), toEnc, &converted, &refused))
                appended = converted;
            else
                result.encodingProblem = DisplayText::refusal(refused, toEnc, QString());
        }
        result.appended = appended;
        result.pjsip = before.isEmpty() ? appended : before + appended;
    } else {
        result.pjsip = pjsip.toByteArray();
    }
    if (!removal.isEmpty()) {
        std::sort(removal.begin(), removal.end(),
                  [](const LineEdit &a, const LineEdit &b) { return a.first < b.first; });
        result.sip = sip.render(removal);
        result.sipChanged = true;
    }
    result.dialplanRefs = DialplanRefs::find(dialplan, [&](QByteArrayView n) {
        const qsizetype s = reader.numberSection(n);
        return s >= 0 && moved[size_t(s)];
    });
    if (options.rewriteDialplan) {
        result.dialplan = DialplanRefs::rewrite(dialplan, result.dialplanRefs);
        result.dialplanChanged = result.dialplan != dialplan;
    }
    return result;
}

} // namespace Migration
