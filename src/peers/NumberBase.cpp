/*
 * Runs each number-base operation by the base's driver. For chan_sip it hands the call to the
 * ParsedBase overloads. For PJSIP it runs the Pjsip functions on a model built from the file's
 * bytes, then maps their EditOutcome values onto the shared outcome enums. The model is built on
 * first use in a ModelSlot behind a shared_ptr, so copies of a NumberBase share one model and one
 * build. Check results of both drivers are wrapped in CheckReport subclasses, so callers read
 * rows, details and edits the same way whatever the driver.
 */
#include "peers/NumberBase.h"

#include "peers/NumberTools.h"
#include "peers/PeerCheck.h"
#include "peers/PjsipCheck.h"
#include "peers/PjsipEdits.h"
#include "peers/PjsipModel.h"

#include <QSet>

#include <algorithm>
#include <mutex>

namespace PeerBase {

// A once_flag can be neither copied nor moved, so it lives in this heap slot; copies of the base
// then share both the flag and the model it guards.
struct NumberBase::ModelSlot {
    std::once_flag once;
    std::shared_ptr<const Pjsip::Model> model;
};

// Only this constructor makes a slot; a default-built base has m_model null, which pjsip() asserts
// against.
NumberBase::NumberBase(ParsedBase parsed, SipDriver driver)
    : m_parsed(std::move(parsed))
    , m_driver(driver)
    , m_model(std::make_shared<ModelSlot>())
{
}

const Pjsip::Model &NumberBase::pjsip() const
{
    Q_ASSERT(m_model);
    // call_once runs the build for the first caller only; concurrent callers wait for it, then all
    // read the same model built from this base's bytes.
    std::call_once(m_model->once, [this] { m_model->model = Pjsip::Model::build(m_parsed.data()); });
    return *m_model->model;
}

NumberList NumberBase::numbers() const
{
    if (!isPjsip())
        return m_parsed.numbers();
    const Pjsip::Model &model = pjsip();
    NumberList::Builder list;
    // The byte reserve guesses four bytes a name: 1000 endpoints reserve 1001 starts and 4000
    // bytes, and the buffer grows if names are longer.
    list.reserve(qsizetype(model.numberSections().size()), qsizetype(model.numberSections().size()) * 4);
    for (const qint32 s : model.numberSections())
        list.append(model.sections()[s].name);
    return list.take();
}

PeerSections collectPeer(const NumberBase &base, QByteArrayView number)
{
    if (!base.isPjsip())
        return collectPeer(base.parsed(), number);
    // In PJSIP the contexts list holds at most one entry, the view's resolved context; a context
    // can be added only when the number was found.
    const Pjsip::NumberView view = Pjsip::viewOf(base.pjsip(), number);
    PeerSections out;
    out.peerText = view.text;
    if (view.hasContext)
        out.contexts.append(view.context);
    out.canAddContext = view.found;
    return out;
}

namespace {

// Unchanged maps to Changed, so a context that already matches counts as a success. Every outcome
// without a counterpart here, such as HeaderChanged or Inherited, reads as NotFound.
ContextOutcome contextOutcome(Pjsip::EditOutcome outcome)
{
    switch (outcome) {
    case Pjsip::EditOutcome::Changed:
    case Pjsip::EditOutcome::Unchanged:
        return ContextOutcome::Changed;
    case Pjsip::EditOutcome::Refused:
        return ContextOutcome::Refused;
    case Pjsip::EditOutcome::InComment:
        return ContextOutcome::InComment;
    default:
        break;
    }
    return ContextOutcome::NotFound;
}

// The chan_sip check behind the report's interface.
class ChanSipReport final : public CheckReport
{
public:
    explicit ChanSipReport(BaseCheck check)
        : m_check(std::move(check))
    {
    }
    qsizetype rowCount() const override { return m_check.rows.size(); }
    // The number is read through the check for the given row, not held in the row itself.
    QByteArrayView number(qsizetype row) const override { return m_check.number(m_check.rows[row]); }
    int errorCount(qsizetype row) const override { return m_check.rows[row].errorCount; }
    int emptyCount(qsizetype row) const override { return m_check.rows[row].emptyCount; }
    bool repaired(qsizetype row) const override { return m_check.rows[row].repaired(); }
    QString stateText(qsizetype row, bool saved) const override { return checkStateText(m_check.rows[row], saved); }
    QString details(qsizetype row, DisplayText::Encoding encoding) const override
    {
        return checkDetails(m_check, row, encoding);
    }
    void appendDetails(qsizetype row, DisplayText::Encoding encoding, ByteSink &out) const override
    {
        appendCheckDetails(m_check, row, encoding, out);
    }
    const LineEdits &edits() const override { return m_check.edits; }
    bool needsWrite() const override { return m_check.needsWrite; }

private:
    BaseCheck m_check;
};

// Holds the PJSIP check together with the file-wide findings computed when the check was made;
// only this report returns them from fileFindings.
class PjsipReport final : public CheckReport
{
public:
    PjsipReport(Pjsip::Check check, QStringList fileFindings)
        : m_check(std::move(check))
        , m_file(std::move(fileFindings))
    {
    }
    qsizetype rowCount() const override { return m_check.rows.size(); }
    QByteArrayView number(qsizetype row) const override { return m_check.rows[row].number; }
    int errorCount(qsizetype row) const override { return m_check.rows[row].errorCount; }
    int emptyCount(qsizetype row) const override { return m_check.rows[row].emptyCount; }
    // A row counts as repaired when the check changed it.
    bool repaired(qsizetype row) const override { return m_check.rows[row].changed(); }
    QString stateText(qsizetype row, bool saved) const override
    {
        return Pjsip::checkStateText(m_check.rows[row], saved);
    }
    QString details(qsizetype row, DisplayText::Encoding encoding) const override
    {
        // Section bytes are decoded with the caller's encoding only when details are asked for.
        return Pjsip::checkDetails(m_check.rows[row],
                                   [encoding](const QByteArray &bytes) { return DisplayText::decode(bytes, encoding); });
    }
    QStringList fileFindings() const override { return m_file; }
    const LineEdits &edits() const override { return m_check.edits; }
    bool needsWrite() const override { return m_check.needsWrite; }

private:
    Pjsip::Check m_check;
    QStringList m_file;
};

} // namespace

ContextChange ChangePeerContext(const NumberBase &base, QByteArrayView number, const QByteArray &context)
{
    if (!base.isPjsip())
        return ChangePeerContext(base.parsed(), number, context);
    // The PJSIP edit touches only the number's endpoint, or the section it resolves to, inside the
    // model.
    Pjsip::Edit edit = Pjsip::changeContext(base.pjsip(), number, context);
    return {contextOutcome(edit.outcome), std::move(edit.edits)};
}

SectionChange ReplacePeerSection(const NumberBase &base, QByteArrayView number, const QList<QByteArray> &edited)
{
    if (!base.isPjsip())
        return ReplacePeerSection(base.parsed(), number, edited);
    Pjsip::Edit edit = Pjsip::replaceText(base.pjsip(), number, edited);
    SectionChange change;
    change.edits = std::move(edit.edits);
    change.header = edit.header;
    // Each outcome with a SectionOutcome of the same name maps to it; any other, such as Refused
    // or Inherited, becomes NotFound.
    switch (edit.outcome) {
    case Pjsip::EditOutcome::Changed:
        change.outcome = SectionOutcome::Changed;
        break;
    case Pjsip::EditOutcome::Unchanged:
        change.outcome = SectionOutcome::Unchanged;
        break;
    case Pjsip::EditOutcome::HeaderChanged:
        change.outcome = SectionOutcome::HeaderChanged;
        break;
    case Pjsip::EditOutcome::HeaderRemoved:
        change.outcome = SectionOutcome::HeaderRemoved;
        break;
    case Pjsip::EditOutcome::HeaderAdded:
        change.outcome = SectionOutcome::HeaderAdded;
        break;
    case Pjsip::EditOutcome::InComment:
        change.outcome = SectionOutcome::InComment;
        break;
    default:
        change.outcome = SectionOutcome::NotFound;
        break;
    }
    return change;
}

PeerDeletion DeletePeer(const NumberBase &base, QByteArrayView number)
{
    PeerDeletion deletion;
    if (!base.isPjsip()) {
        // The chan_sip deletion returns only edits, so an empty edit list is taken to mean the
        // number was not there.
        deletion.edits = DeletePeer(base.parsed(), number);
        deletion.outcome = deletion.edits.isEmpty() ? DeleteOutcome::NotFound : DeleteOutcome::Deleted;
        return deletion;
    }
    Pjsip::Edit edit = Pjsip::deleteNumber(base.pjsip(), number);
    deletion.edits = std::move(edit.edits);
    // header and line are filled for Inherited and InComment, and deletionRefusalText prints them.
    deletion.header = edit.header;
    deletion.line = edit.line;
    switch (edit.outcome) {
    case Pjsip::EditOutcome::Changed:
        deletion.outcome = DeleteOutcome::Deleted;
        break;
    case Pjsip::EditOutcome::Inherited:
        deletion.outcome = DeleteOutcome::Inherited;
        break;
    case Pjsip::EditOutcome::InComment:
        deletion.outcome = DeleteOutcome::InComment;
        break;
    default:
        deletion.outcome = DeleteOutcome::NotFound;
        break;
    }
    return deletion;
}

PeerAppend AppendPeer(const NumberBase &base, const NewPeer &peer)
{
    return base.isPjsip() ? Pjsip::appendNumber(base.pjsip(), peer) : AppendPeer(base.parsed(), peer);
}

MassSwitch SwitchContextByList(const NumberBase &base, const NumberList &numbers, const QByteArray &context,
                               const Progress &progress)
{
    if (!base.isPjsip())
        return SwitchContextByList(base.parsed(), numbers, context, progress);
    // Each number's edit is its endpoint's own: a number listed twice makes
    // the same edit twice, which is written once.
    MassSwitch result;
    result.outcomes.reserve(numbers.size());
    LineEdits edits;
    // One flag per model section, indexed by edit.object. For the list 101, 102, 101 the outcomes
    // hold three entries, but edits are added for two objects only.
    std::vector<bool> done(size_t(base.pjsip().sections().count()), false);
    // The hint and the prebuilt context line are kept for the whole loop and passed to every
    // changeContext call, so the line is built once per run.
    qsizetype hint = 0;
    const QByteArray line = Pjsip::contextLine(context);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        // The outcome is appended for blank lines too, which keeps outcomes[i] aligned with list
        // line i for the log.
        const QByteArrayView number = QByteArrayView(numbers[i]).trimmed();
        if (number.isEmpty()) {
            result.outcomes.append(ContextOutcome::Skipped);
        } else {
            Pjsip::Edit edit = Pjsip::changeContext(base.pjsip(), number, context, &hint, &line);
            result.outcomes.append(contextOutcome(edit.outcome));
            // A negative object means nothing was edited, so there are no edits to add.
            if (edit.object >= 0 && !done[size_t(edit.object)]) {
                done[size_t(edit.object)] = true;
                edits.append(edit.edits);
            }
        }
        // Progress fires every kProgressStep lines, and once more at the end with the full count,
        // so the last report equals numbers.size() even when that is not a multiple of the step.
        if (progress && (i + 1) % kProgressStep == 0)
            progress(i + 1);
    }
    // Edits are gathered in list order, not file order, hence the sort before they are returned.
    result.edits = Pjsip::sorted(std::move(edits));
    if (progress)
        progress(numbers.size());
    return result;
}

NumberList FilterByContext(const NumberBase &base, const NumberList &numbers, QByteArrayView context)
{
    if (!base.isPjsip())
        return FilterByContext(base.parsed(), numbers, context);
    NumberList::Builder out;
    qsizetype hint = 0;
    for (const QByteArrayView number : numbers) {
        const std::optional<QByteArray> own = Pjsip::contextOf(base.pjsip(), number, &hint);
        // A number whose context cannot be resolved is dropped; a kept number needs an exact byte
        // match.
        if (own && *own == context)
            out.append(number);
    }
    return out.take();
}

NumberList FilterByContext(const NumberBase &base, QByteArrayView context)
{
    if (!base.isPjsip())
        return FilterByContext(base.parsed(), context);
    // With no list given, every endpoint number of the model is filtered, in model order.
    return FilterByContext(base, base.numbers(), context);
}

std::shared_ptr<const CheckReport> chanSipReport(BaseCheck check)
{
    return std::make_shared<ChanSipReport>(std::move(check));
}

std::shared_ptr<const CheckReport> CheckBase(const NumberBase &base, const NumberList &numbers,
                                             const CheckOptions &options, const Progress &progress)
{
    if (!base.isPjsip())
        return chanSipReport(CheckBase(base.parsed(), numbers, progress));
    // The PJSIP check takes a QList copy of the numbers; the file-wide findings are gathered
    // separately and handed to the report.
    Pjsip::Check check = Pjsip::checkBase(base.pjsip(), numbers.toList(), options, progress);
    return std::make_shared<PjsipReport>(std::move(check), Pjsip::fileFindings(base.pjsip()));
}

QByteArray numberAtLine(const NumberBase &base, qsizetype line)
{
    if (!base.isPjsip()) {
        const auto &sections = base.parsed().sections();
        const auto after = std::upper_bound(sections.begin(), sections.end(), line,
                                            [](qsizetype i, const Section &section) { return i < section.header; });
        const Section *section = after == sections.begin() ? nullptr : after - 1;
        // The line must also lie before that section's end, and the section must be a number's; a
        // line in a gap or in a non-number section gives an empty result.
        return section && section->number && line < section->end ? section->name.toByteArray() : QByteArray();
    }
    const Pjsip::Model &model = base.pjsip();
    const AsteriskConfig::Sections &x = model.sections();
    // The same search done by hand over the model's sections: lo ends as the number of sections
    // whose header is at or before the line.
    qsizetype lo = 0;
    qsizetype hi = x.count();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (x[mid].header <= line)
            lo = mid + 1;
        else
            hi = mid;
    }
    // No section starts at or before the line, or the line is past that section's end.
    if (lo == 0 || line >= x[lo - 1].end)
        return {};
    const QByteArrayView name = x[lo - 1].name;
    // Any section whose name also names an endpoint counts, so a same-named auth or aor section
    // returns the number too.
    return model.objectsOf(name).endpoints.isEmpty() ? QByteArray() : name.toByteArray();
}

QString sectionRefusalText(const SectionChange &change, const QString &number)
{
    const QString header = QString::fromUtf8(change.header);
    // Only refusals get a text. Changed and Unchanged return an empty string, which callers can
    // test.
    switch (change.outcome) {
    case SectionOutcome::SectionLinesRefused:
        return QStringLiteral("Нельзя добавлять или удалять разделы номера: строка, начинающаяся с «[», допустима "
                              "только как заголовок раздела.");
    case SectionOutcome::NotFound:
        return QStringLiteral("Номер ") + number + QStringLiteral(" не существует в базе: изменения не применены.");
    case SectionOutcome::HeaderChanged:
        return QStringLiteral("Заголовок раздела «%1» изменён. Заголовок называет объект и его шаблоны: его нельзя "
                              "менять в тексте номера. Изменения не применены.")
            .arg(header);
    case SectionOutcome::HeaderRemoved:
        return QStringLiteral("Заголовок раздела «%1» удалён из текста номера. Разделы номера нельзя удалять в его "
                              "тексте: удалите номер целиком. Изменения не применены.")
            .arg(header);
    case SectionOutcome::HeaderAdded:
        return QStringLiteral("Строка «%1» добавлена как заголовок нового раздела. Новые разделы нельзя добавлять в "
                              "тексте номера. Изменения не применены.")
            .arg(header);
    case SectionOutcome::InComment:
        return QStringLiteral("Добавленная строка оказалась бы внутри блочного комментария («;--»). Изменения не "
                              "применены.");
    case SectionOutcome::Changed:
    case SectionOutcome::Unchanged:
        break;
    }
    return {};
}

QString deletionRefusalText(const PeerDeletion &deletion, const QString &number)
{
    switch (deletion.outcome) {
    case DeleteOutcome::Inherited:
        // deletion.line counts from 0, and the message shows it counting from 1.
        return QStringLiteral("Номер %1 не удалён: раздел «%2» (строка %3) наследует один из его разделов. Без них "
                              "Asterisk не примет весь файл. Сначала измените или удалите этот раздел.")
            .arg(number, QString::fromUtf8(deletion.header))
            .arg(deletion.line + 1);
    case DeleteOutcome::InComment:
        return QStringLiteral("Номер %1 не удалён: строка %2 его разделов разорвана блочным комментарием («;-- --;»). "
                              "Удалите номер в тексте файла.")
            .arg(number)
            .arg(deletion.line + 1);
    case DeleteOutcome::NotFound:
        return QStringLiteral("Номер ") + number + contextResultText(ContextOutcome::NotFound);
    case DeleteOutcome::Deleted:
        break;
    }
    return {};
}

} // namespace PeerBase
