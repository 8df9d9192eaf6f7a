// check-config: what Asterisk would make of sip.conf, pjsip.conf and
// extensions.conf, one finding a line.
#include "cli/CliCommands.h"

#include "app/TextFile.h"
#include "cli/CliOutput.h"
#include "validation/ConfigCheck.h"
#include "peers/SipDriver.h"

#include <QFileInfo>

namespace CliCommands {

namespace {

// A file to check and the kind of check to run on it. For the number file, the kind comes from the
// driver, so sip.conf and pjsip.conf get different checks.
struct Target {
    QString path;
    ConfigCheck::Kind kind;
};

// Sets the folder to the directory that holds the file. It is made absolute even when the path
// given was relative.
ConfigCheck::Options optionsFor(const QString &path)
{
    ConfigCheck::Options options;
    options.folder = QFileInfo(path).absolutePath();
    return options;
}

} // namespace

int checkConfig(const CliRun &run)
{
    // The files named on the command line; without any, those of Vestaro.conf.
    const bool named = run.args.has(QStringLiteral("sip")) || run.args.has(QStringLiteral("pjsip"))
        || run.args.has(QStringLiteral("dialplan"));
    QList<Target> targets;
    // With none of --sip, --pjsip or --dialplan given, both the number file and the dialplan are
    // checked. Naming only --dialplan skips the number file. A path that cannot be found fails the
    // whole command before any file is read.
    if (!named || run.args.has(QStringLiteral("sip")) || run.args.has(QStringLiteral("pjsip"))) {
        if (run.sources.sip.isEmpty())
            return CliOutput::fail(run.sources.sipMissing);
        targets.append({run.sources.sip, SipDrivers::fileKind(run.sources.driver)});
    }
    QString dialplan;
    if (!named || run.args.has(QStringLiteral("dialplan"))) {
        if (run.sources.dialplan.isEmpty())
            return CliOutput::fail(run.sources.dialplanMissing);
        dialplan = run.sources.dialplan;
    }

    // The dialplan first: the numbers' contexts are looked up in it.
    std::optional<ConfigCheck::Report> dialplanReport;
    if (!dialplan.isEmpty()) {
        QByteArray bytes;
        QString reason;
        if (!TextFile::readAll(dialplan, &bytes, &reason))
            return CliOutput::fail(TextFile::cannotRead(dialplan, reason));
        dialplanReport = ConfigCheck::check(ConfigCheck::Kind::Dialplan, bytes, optionsFor(dialplan));
    }
    // Only errors affect the exit code. A report with warnings alone still leaves Success.
    bool errors = dialplanReport && dialplanReport->errorCount() > 0;
    QString out;
    for (const Target &target : std::as_const(targets)) {
        QByteArray bytes;
        QString reason;
        if (!TextFile::readAll(target.path, &bytes, &reason))
            return CliOutput::fail(TextFile::cannotRead(target.path, reason));
        ConfigCheck::Options options = optionsFor(target.path);
        // The dialplan's contexts are passed in so that the number file's check can judge each
        // number's context against them.
        if (dialplanReport)
            options.dialplan = dialplanReport->contexts;
        const ConfigCheck::Report report = ConfigCheck::check(target.kind, bytes, options);
        errors |= report.errorCount() > 0;
        for (const ConfigCheck::Finding &f : report.findings)
            out += ConfigCheck::formatLine(f, target.path) + QLatin1Char('\n');
    }
    // The dialplan was checked first, but its findings are printed after those of the number file.
    if (dialplanReport) {
        for (const ConfigCheck::Finding &f : std::as_const(dialplanReport->findings))
            out += ConfigCheck::formatLine(f, dialplan) + QLatin1Char('\n');
    }
    // All findings are printed together at the end. A read failure earlier returns before anything
    // has been printed.
    CliOutput::print(out);
    return errors ? CliOutput::Failure : CliOutput::Success;
}

} // namespace CliCommands
