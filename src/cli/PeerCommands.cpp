// The commands that read or change single numbers of the number base.
#include "cli/CliCommands.h"

#include "app/ByteBuffer.h"
#include "app/TextFile.h"
#include "cli/CliOutput.h"
#include "history/OperationText.h"
#include "peers/NumberBase.h"
#include "peers/PeerBase.h"
#include "peers/PeerEdits.h"
#include "peers/PeerStream.h"
#include "peers/SipDriver.h"

#include <algorithm>

namespace CliCommands {

using CliOutput::fail;

bool loadBase(const CliRun &run, CliFiles::Base *base, int *code)
{
    QString error = run.sources.sipMissing;
    if (error.isEmpty() && CliFiles::readBase(run.sources.sip, run.sources.driver, base, &error))
        return true;
    *code = fail(error);
    return false;
}

bool loadDialplan(const CliRun &run, CliFiles::Dialplan *dialplan, int *code)
{
    QString error = run.sources.dialplanMissing;
    if (error.isEmpty() && CliFiles::readDialplan(run.sources.dialplan, dialplan, &error))
        return true;
    *code = fail(error);
    return false;
}

bool contextArgument(const CliRun &run, const CliFiles::Base &base, const QString &context, QByteArray *out,
                     int *code)
{
    if (!run.sources.dialplanMissing.isEmpty()) {
        CliOutput::message(QStringLiteral("контекст не проверен: ") + run.sources.dialplanMissing);
    } else {
        CliFiles::Dialplan dialplan;
        if (!loadDialplan(run, &dialplan, code))
            return false;
        const qsizetype index = DialplanFile::indexOfShown(dialplan.contents, context);
        if (index >= 0) {
            *out = dialplan.contents.contexts[index];
            return true;
        }
        CliOutput::message(QStringLiteral("Контекст: [%1] Не существует в %2").arg(context, dialplan.path));
    }
    QString error;
    if (CliFiles::encodeArgument(context, base, out, &error))
        return true;
    *code = fail(error);
    return false;
}

QByteArray numberArgument(const CliFiles::Base &base, const QString &number)
{
    QByteArray bytes;
    // A number the file's encoding cannot hold names no section of it.
    CliFiles::encodeArgument(number, base, &bytes, nullptr);
    return bytes;
}

int numberMissing(const QString &number)
{
    return fail(QStringLiteral("Номер ") + number + PeerBase::contextResultText(PeerBase::ContextOutcome::NotFound));
}

int numbers(const CliRun &run)
{
    // pjsip.conf's numbers are its endpoints: the whole file is read to know them.
    if (run.args.has(QStringLiteral("context")) || run.sources.driver == SipDriver::Pjsip) {
        int code = CliOutput::Success;
        CliFiles::Base base;
        PeerBase::NumberList numbers;
        if (!loadBase(run, &base, &code) || !listedNumbers(run, base, &numbers, &code))
            return code;
        CliOutput::StandardOutput out;
        for (const QByteArrayView number : numbers) {
            out.put(number);
            out.put("\n", 1);
        }
        return code;
    }
    if (!run.sources.sipMissing.isEmpty())
        return fail(run.sources.sipMissing);
    // Read in pieces: listing a large base costs little more than reading it.
    // Printed once the whole file was read: a failure prints no list.
    ByteBuffer list;
    ByteBufferSink out(&list);
    QString reason;
    const bool read = PeerBase::readNumbers(
        run.sources.sip,
        [&out](QByteArrayView number) {
            out.put(number);
            out.put("\n", 1);
        },
        &reason);
    out.finish();
    if (!read)
        return fail(TextFile::cannotRead(run.sources.sip, reason));
    CliOutput::write(list.view());
    return CliOutput::Success;
}

int contexts(const CliRun &run)
{
    int code = CliOutput::Success;
    CliFiles::Dialplan dialplan;
    if (!loadDialplan(run, &dialplan, &code))
        return code;
    QString out;
    for (const QByteArray &name : std::as_const(dialplan.contents.contexts))
        out += DisplayText::decode(name, dialplan.contents.encoding) + QLatin1Char('\n');
    CliOutput::print(out);
    return code;
}

namespace {

// A number typed as plain ASCII names the same bytes in either encoding of
// the file: such a number is looked for without reading the file first.
bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Writes the number's change in one pass over the file, read and written in
// pieces. The write is refused (nothing changes) when the number is not there
// or the file cannot be read to its end. What is said, and in which order, is
// what the same command says when it reads the file first.
// unchanged: what is said when the number's lines were not found, when it is
// not that the number is missing (empty).
int streamEdit(const CliRun &run, PeerBase::StreamedPeerEdit &edit, const QString &number, DataWrite::Request change,
               const std::function<QString()> &unchanged = {})
{
    const QString &path = run.sources.sip;
    const DataWrite::Outcome outcome = commitStreamed(run, edit, std::move(change));
    if (edit.failed())
        return fail(TextFile::cannotRead(path, edit.error()));
    if (edit.looksLikePjsip())
        CliFiles::sayLooksLike(path, SipDriver::Pjsip);
    CliFiles::sayFindings(outcome, path);
    if (outcome.written)
        return CliOutput::Success;
    if (!edit.changed()) {
        const QString said = unchanged ? unchanged() : QString();
        return said.isEmpty() ? numberMissing(number) : fail(said);
    }
    return fail(TextFile::cannotWrite(path, outcome.reason));
}

} // namespace

DataWrite::Outcome commitStreamed(const CliRun &run, PeerBase::StreamedPeerEdit &edit, DataWrite::Request change)
{
    change.path = run.sources.sip;
    change.kind = SipDrivers::fileKind(run.sources.driver);
    auto verdict = [&edit](QString *reason) {
        if (edit.failed())
            *reason = edit.error();
        return edit.changed() && !edit.failed();
    };
    bool produced = false;
    const DataWrite::Outcome outcome = DataWrite::commit(
        change,
        [&edit, &produced](ByteSink &sink) {
            produced = true;
            edit.produce(sink);
        },
        nullptr, verdict);
    if (!produced) {
        // The write failed before the file was read: what the file holds
        // decides what is said, as when the file is read first.
        CountingSink counter;
        edit.produce(counter);
    }
    return outcome;
}

bool dialplanContext(const CliRun &run, const QString &context, QByteArray *out)
{
    CliFiles::Dialplan dialplan;
    QString ignored;
    if (!run.sources.dialplanMissing.isEmpty() || !CliFiles::readDialplan(run.sources.dialplan, &dialplan, &ignored))
        return false;
    const qsizetype index = DialplanFile::indexOfShown(dialplan.contents, context);
    if (index < 0 || PeerBase::holdsLineBreak(dialplan.contents.contexts[index]))
        return false;
    *out = dialplan.contents.contexts[index];
    return true;
}

int show(const CliRun &run)
{
    int code = CliOutput::Success;
    const QString number = run.args.arguments.value(0);
    CliFiles::Base base;
    PeerBase::PeerSections peer;
    if (isAscii(number) && run.sources.sipMissing.isEmpty() && run.sources.driver == SipDriver::ChanSip) {
        // Only the number's sections are kept while the file is read.
        QByteArray sections;
        QString reason;
        if (!PeerBase::readNumberSections(run.sources.sip, number.toLatin1(), &sections, &base.encoding, &reason))
            return fail(TextFile::cannotRead(run.sources.sip, reason));
        base.path = run.sources.sip;
        base.parsed = PeerBase::ParsedBase(sections);
        base.numbers = PeerBase::NumberBase(base.parsed, SipDriver::ChanSip);
    } else if (!loadBase(run, &base, &code)) {
        return code;
    }
    CliFiles::Dialplan dialplan;
    if (!loadDialplan(run, &dialplan, &code))
        return code;
    peer = PeerBase::collectPeer(base.numbers, numberArgument(base, number));
    if (peer.peerText.isEmpty())
        return numberMissing(number);

    QString out = DisplayText::decodeLines(peer.peerText, base.encoding) + QLatin1Char('\n');
    if (!peer.contexts.isEmpty()) {
        // The last context line decides, as in the window; compared as bytes.
        const QByteArray &context = peer.contexts.last();
        const bool exists = dialplan.contents.contexts.contains(context);
        out += QStringLiteral("context\t") + DisplayText::decode(context, base.encoding)
            + (exists ? QStringLiteral("\texists\n") : QStringLiteral("\tmissing\n"));
    }
    CliOutput::print(out);
    if (peer.contexts.isEmpty())
        CliOutput::message(base.driver == SipDriver::Pjsip
                               ? QStringLiteral("Контекст: не задан (Asterisk берёт default)")
                               : QStringLiteral("Контекст: не задан в разделе номера"));
    return code;
}

int setContext(const CliRun &run)
{
    int code = CliOutput::Success;
    const QString number = run.args.arguments.value(0);
    const QString contextText = run.args.arguments.value(1);
    QByteArray context;
    if (!run.dryRun && isAscii(number) && run.sources.sipMissing.isEmpty() && run.sources.driver == SipDriver::ChanSip
        && dialplanContext(run, contextText, &context)) {
        // One pass over the file: the old context and the file's encoding,
        // for the history, are read on the way.
        QString reason;
        if (!TextFile::canRead(run.sources.sip, &reason))
            return fail(TextFile::cannotRead(run.sources.sip, reason));
        const QByteArray numberBytes = number.toLatin1();
        PeerBase::StreamedPeerEdit edit =
            PeerBase::StreamedPeerEdit::contextChange(run.sources.sip, numberBytes, context);
        DataWrite::Request change = CliFiles::change({}, {numberBytes});
        change.describe = [&edit, &numberBytes, &context](DataWrite::Request *request) {
            request->operation =
                OperationText::contextChange(numberBytes, edit.oldContext(), context, edit.encoding());
        };
        // A number whose sections have no context line to change is said so.
        return streamEdit(run, edit, number, change, [&edit, &number] {
            return edit.named()
                ? QStringLiteral("Номер ") + number + PeerBase::contextResultText(PeerBase::ContextOutcome::NoContextLine)
                : QString();
        });
    }
    CliFiles::Base base;
    if (!loadBase(run, &base, &code))
        return code;
    if (!contextArgument(run, base, contextText, &context, &code))
        return code;

    const PeerBase::ContextChange change =
        PeerBase::ChangePeerContext(base.numbers, numberArgument(base, number), context);
    switch (change.outcome) {
    case PeerBase::ContextOutcome::Changed:
        break;
    case PeerBase::ContextOutcome::NotFound:
    case PeerBase::ContextOutcome::EmptyFile:
    case PeerBase::ContextOutcome::Skipped:
        return numberMissing(number);
    case PeerBase::ContextOutcome::NoContextLine:
    case PeerBase::ContextOutcome::Refused:
    case PeerBase::ContextOutcome::InComment:
        return fail(QStringLiteral("Номер ") + number + PeerBase::contextResultText(change.outcome));
    }
    const QByteArray numberBytes = numberArgument(base, number);
    const QList<QByteArray> contexts = PeerBase::collectPeer(base.numbers, numberBytes).contexts;
    const QString operation = OperationText::contextChange(numberBytes, contexts.value(contexts.size() - 1), context,
                                                           base.encoding);
    QString error;
    if (!CliFiles::commit(base, change.edits, CliFiles::change(operation, {numberBytes}), run.dryRun, &error))
        return fail(error);
    return code;
}

int deleteNumber(const CliRun &run)
{
    int code = CliOutput::Success;
    const QString number = run.args.arguments.value(0);
    if (!run.dryRun && isAscii(number) && run.sources.sipMissing.isEmpty() && run.sources.driver == SipDriver::ChanSip) {
        QString reason;
        if (!TextFile::canRead(run.sources.sip, &reason))
            return fail(TextFile::cannotRead(run.sources.sip, reason));
        // An ASCII number reads the same in either encoding of the file.
        const QByteArray numberBytes = number.toLatin1();
        PeerBase::StreamedPeerEdit edit = PeerBase::StreamedPeerEdit::deletion(run.sources.sip, numberBytes);
        return streamEdit(run, edit, number,
                          CliFiles::change(OperationText::deleted(numberBytes, DisplayText::Encoding::Utf8),
                                           {numberBytes}));
    }
    CliFiles::Base base;
    if (!loadBase(run, &base, &code))
        return code;
    const PeerBase::PeerDeletion deletion = PeerBase::DeletePeer(base.numbers, numberArgument(base, number));
    if (deletion.outcome == PeerBase::DeleteOutcome::NotFound)
        return numberMissing(number);
    if (deletion.outcome != PeerBase::DeleteOutcome::Deleted)
        return fail(PeerBase::deletionRefusalText(deletion, number));
    const PeerBase::LineEdits &edits = deletion.edits;
    const QByteArray numberBytes = numberArgument(base, number);
    QString error;
    if (!CliFiles::commit(base, edits, CliFiles::change(OperationText::deleted(numberBytes, base.encoding), {numberBytes}),
                          run.dryRun, &error))
        return fail(error);
    return code;
}

} // namespace CliCommands
