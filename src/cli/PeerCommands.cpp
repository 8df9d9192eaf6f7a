// The commands that read or change single numbers of sip.conf.
#include "cli/CliCommands.h"

#include "app/ByteBuffer.h"
#include "app/TextFile.h"
#include "cli/CliOutput.h"
#include "peers/PeerBase.h"
#include "peers/PeerEdits.h"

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
    if (run.args.has(QStringLiteral("context"))) {
        int code = CliOutput::Success;
        CliFiles::Base base;
        PeerBase::NumberList numbers;
        if (!loadBase(run, &base, &code) || !listedNumbers(run, base, &numbers, &code))
            return code;
        ByteBuffer out(numbers.totalBytes() + numbers.size());
        for (const QByteArrayView number : numbers) {
            out.append(number);
            out.append('\n');
        }
        CliOutput::write(out.view());
        return code;
    }
    if (!run.sources.sipMissing.isEmpty())
        return fail(run.sources.sipMissing);
    // Read in pieces: listing a large base costs little more than reading it.
    ByteBuffer out;
    QString reason;
    const bool read = PeerBase::readNumbers(
        run.sources.sip,
        [&out](QByteArrayView number) {
            out.append(number);
            out.append('\n');
        },
        &reason);
    if (!read)
        return fail(TextFile::cannotRead(run.sources.sip, reason));
    CliOutput::write(out.view());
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

int show(const CliRun &run)
{
    int code = CliOutput::Success;
    CliFiles::Base base;
    CliFiles::Dialplan dialplan;
    if (!loadBase(run, &base, &code) || !loadDialplan(run, &dialplan, &code))
        return code;
    const QString number = run.args.arguments.value(0);
    const PeerBase::PeerSections peer = PeerBase::collectPeer(base.parsed, numberArgument(base, number));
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
        CliOutput::message(QStringLiteral("Контекст: не задан в разделе номера"));
    return code;
}

int setContext(const CliRun &run)
{
    int code = CliOutput::Success;
    CliFiles::Base base;
    if (!loadBase(run, &base, &code))
        return code;
    const QString number = run.args.arguments.value(0);
    QByteArray context;
    if (!contextArgument(run, base, run.args.arguments.value(1), &context, &code))
        return code;

    const PeerBase::ContextChange change =
        PeerBase::ChangePeerContext(base.parsed, numberArgument(base, number), context);
    switch (change.outcome) {
    case PeerBase::ContextOutcome::Changed:
        break;
    case PeerBase::ContextOutcome::NotFound:
    case PeerBase::ContextOutcome::EmptyFile:
        return numberMissing(number);
    case PeerBase::ContextOutcome::Refused:
        return fail(QStringLiteral("Номер ") + number + PeerBase::contextResultText(change.outcome));
    }
    QString error;
    if (!CliFiles::commit(base, change.edits, run.dryRun, &error))
        return fail(error);
    return code;
}

int deleteNumber(const CliRun &run)
{
    int code = CliOutput::Success;
    CliFiles::Base base;
    if (!loadBase(run, &base, &code))
        return code;
    const QString number = run.args.arguments.value(0);
    const PeerBase::LineEdits edits = PeerBase::DeletePeer(base.parsed, numberArgument(base, number));
    if (edits.isEmpty())
        return numberMissing(number);
    QString error;
    if (!CliFiles::commit(base, edits, run.dryRun, &error))
        return fail(error);
    return code;
}

} // namespace CliCommands
