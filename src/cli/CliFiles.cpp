/*
 * Finds and reads the files the commands work on, and writes their changes back. findSources
 * settles the number file, its driver and the dialplan from the options, falling back to the
 * settings file in the current directory. A path that is still unknown is not an error there: it
 * leaves a message in sipMissing or dialplanMissing for whichever command needs that file.
 * readBase parses the number file and builds the number index. commit either previews the edits as
 * a unified diff or writes them through PeerBase::writeBase, and prints the write check's
 * findings.
 */
#include "cli/CliFiles.h"

#include "app/ProgramSettings.h"
#include "app/TextFile.h"
#include "cli/CliArgs.h"
#include "cli/CliOutput.h"
#include "peers/DialectGuess.h"
#include "peers/EditDiff.h"
#include "peers/PeerBase.h"

#include <QFile>

namespace CliFiles {

bool findSources(const CliArgs &args, Sources *sources, QString *error)
{
    const bool pjsip = args.has(QStringLiteral("pjsip"));
    const bool named = pjsip || args.has(QStringLiteral("sip"));
    // --pjsip picks the PJSIP driver and takes the path from its own value. Combining it with
    // --sip is refused.
    if (pjsip && args.has(QStringLiteral("sip"))) {
        *error = QStringLiteral("--sip и --pjsip нельзя указать вместе: укажите файл номеров одного драйвера");
        return false;
    }
    sources->sip = args.value(pjsip ? QStringLiteral("pjsip") : QStringLiteral("sip"));
    sources->driver = pjsip ? SipDriver::Pjsip : SipDriver::ChanSip;
    sources->dialplan = args.value(QStringLiteral("dialplan"));
    // When a number file and the dialplan are both named, the settings file is never read.
    if (named && args.has(QStringLiteral("dialplan")))
        return true;

    // The bare file name is used, so it is looked up in the current working directory.
    const QString settingsName = QString::fromLatin1(SettingsFile::kFileName);
    QString missing;
    if (!TextFile::isExistingFile(settingsName)) {
        missing = QStringLiteral("в текущем каталоге нет %1").arg(settingsName);
    } else {
        QList<QByteArray> lines;
        QString reason;
        if (!TextFile::readTextLines(settingsName, &lines, &reason)) {
            *error = TextFile::cannotRead(settingsName, reason);
            return false;
        }
        const ProgramSettings settings = SettingsFile::parse(lines);
        // A number file named on the command line keeps the driver that the command line chose.
        if (!named)
            sources->driver = settings.sipDriver;
        // In FTP mode no local paths are taken from the settings, only the history place, and both
        // missing-file messages then mention FTP mode.
        if (settings.mode == SourceMode::Ftp) {
            // The configured names are files on the exchange; a working copy
            // here may be stale.
            missing = QStringLiteral("%1 задаёт режим FTP: файлы находятся на станции").arg(settingsName);
            sources->ftpHistory = HistoryPlace::ftpPlace(settings.ftpHost, settings.ftpPort);
        } else {
            if (!named)
                sources->sip = settings.localSipPath;
            // A --dialplan given alone still overrides the settings' dialplan path. With only
            // --dialplan, the number file comes from the settings and the dialplan from the
            // command line.
            if (!args.has(QStringLiteral("dialplan")))
                sources->dialplan = settings.localDialplanPath;
            missing = QStringLiteral("в %1 не задан путь").arg(settingsName);
        }
    }
    // True is returned even with both paths empty. Each command reports the stored message only if
    // it needs that file.
    if (sources->sip.isEmpty())
        sources->sipMissing =
            QStringLiteral("не указан файл номеров SIP (%1): укажите --sip или --pjsip").arg(missing);
    if (sources->dialplan.isEmpty())
        sources->dialplanMissing = QStringLiteral("не указан файл плана набора (%1): укажите --dialplan").arg(missing);
    return true;
}

bool readBase(const QString &path, SipDriver driver, Base *base, QString *error)
{
    QString reason;
    if (!PeerBase::ParsedBase::read(path, &base->parsed, &base->encoding, &reason)) {
        *error = TextFile::cannotRead(path, reason);
        return false;
    }
    base->path = path;
    base->driver = driver;
    base->numbers = PeerBase::NumberBase(base->parsed, driver);
    // A file that looks like the other driver's format is still read; only a message is printed.
    if (const std::optional<SipDriver> other = DialectGuess::mismatch(base->parsed.data(), driver))
        sayLooksLike(path, *other);
    return true;
}

void sayLooksLike(const QString &path, SipDriver other)
{
    CliOutput::message(QStringLiteral("файл %1 %2")
                           .arg(path, other == SipDriver::Pjsip ? QStringLiteral("похож на базу PJSIP: укажите --pjsip")
                                                                : QStringLiteral("похож на базу chan_sip: укажите --sip")));
}

bool readDialplan(const QString &path, Dialplan *dialplan, QString *error)
{
    QString reason;
    if (!DialplanFile::read(path, &dialplan->contents, &reason)) {
        *error = TextFile::cannotRead(path, reason);
        return false;
    }
    dialplan->path = path;
    return true;
}

void preview(const Base &base, const PeerBase::LineEdits &edits)
{
    const QByteArray label = QFile::encodeName(base.path);
    // The note comes before the diff whenever some line does not already end in CR LF.
    if (!base.parsed.isCrLfThroughout())
        CliOutput::print(QStringLiteral("# При записи все концы строк файла станут CR LF\n"));
    CliOutput::write(PeerBase::unifiedDiff(base.parsed, edits, label, label));
}

DataWrite::Request change(const QString &operation, const QList<QByteArray> &numbers)
{
    DataWrite::Request request;
    request.operation = operation;
    request.numbers = numbers;
    return request;
}

void sayFindings(const DataWrite::Outcome &outcome, const QString &path)
{
    // When the write was refused, the new errors are printed; otherwise the new warnings are. They
    // are printed whether or not the file was written.
    for (const ConfigCheck::Finding &f : outcome.refused() ? outcome.newErrors : outcome.newWarnings)
        CliOutput::message(ConfigCheck::formatLine(f, path));
}

bool commit(const Base &base, const PeerBase::LineEdits &edits, DataWrite::Request change, bool dryRun,
            QString *error, Write when)
{
    // With no edits and Write::IfEdited, the function returns true with no preview and no write.
    // Write::Always goes on even with no edits.
    if (edits.isEmpty() && when == Write::IfEdited)
        return true;
    if (dryRun) {
        preview(base, edits);
        return true;
    }
    QString reason;
    // The path and kind always come from the base, replacing any values the caller put in the
    // request.
    change.path = base.path;
    change.kind = SipDrivers::fileKind(base.driver);
    DataWrite::Outcome outcome;
    const bool written = PeerBase::writeBase(change, base.parsed, edits, &reason, &outcome);
    sayFindings(outcome, base.path);
    if (!written) {
        *error = TextFile::cannotWrite(base.path, reason);
        return false;
    }
    return true;
}

bool encodeArgument(const QString &text, const Base &base, QByteArray *out, QString *error)
{
    QString refused;
    if (DisplayText::encode(text, base.encoding, out, &refused))
        return true;
    // error may be null. In that case only false is returned, and no refusal text is built.
    if (error)
        *error = DisplayText::refusal(refused, base.encoding, base.path);
    return false;
}

} // namespace CliFiles
