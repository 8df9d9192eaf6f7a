// Before a reload: the files Asterisk is about to read, as it will read them.
#include "ami/gui/AmiTab.h"

#include "app/AppState.h"
#include "app/DataWrite.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"
#include "peers/SipDriver.h"

bool AmiTab::reloadConfirmed(AmiProtocol::Reload what)
{
    const AppState &s = m_shell->state();
    QList<DataWrite::Request> files;
    // Sip and Pjsip reloads read only the SIP file, Dialplan only the dialplan, and All both: for
    // All neither numbersOnly nor the Dialplan test excludes a file, so two requests go in.
    const bool numbersOnly = what == AmiProtocol::Reload::Sip || what == AmiProtocol::Reload::Pjsip;
    if (!numbersOnly && !s.DialplanFileName.isEmpty())
        files.append({s.DialplanFileName, DataWrite::FileKind::Dialplan});
    // The SIP file is checked as the kind its driver in the settings gives; a file with an empty
    // name is not checked at all.
    if (what != AmiProtocol::Reload::Dialplan && !s.SipFileName.isEmpty())
        files.append({s.SipFileName, SipDrivers::fileKind(s.Settings.sipDriver)});
    QStringList broken;
    for (const DataWrite::Request &file : std::as_const(files)) {
        // A file the program cannot read here is for the exchange to judge.
        ConfigCheck::Report report;
        if (!DataWrite::checkFile(file, &report) || report.errorCount() == 0)
            continue;
        // The message names the first finding of Error severity in report order, passing over
        // findings of any other severity.
        const ConfigCheck::Finding &first = *std::find_if(
            report.findings.cbegin(), report.findings.cend(),
            [](const ConfigCheck::Finding &f) { return f.severity == ConfigCheck::Severity::Error; });
        broken << QStringLiteral("%1: ошибок %2; первая — строка %3: %4")
                      .arg(BareFileName(file.path))
                      .arg(report.errorCount())
                      .arg(first.line)
                      .arg(first.text);
    }
    // With no errors found, or no file checked, the reload goes ahead without asking.
    if (broken.isEmpty())
        return true;
    // The user's answer decides; a no stops the reload before anything is sent.
    return MessageBox::confirm(this,
                               QStringLiteral("Asterisk не примет файл с ошибками и оставит прежнюю конфигурацию.\n\n")
                                   + broken.join(QLatin1Char('\n'))
                                   + QStringLiteral("\n\nВсё равно перезагрузить?"));
}
