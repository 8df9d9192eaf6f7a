/*
 * Turns the result of a checked data-file write into what the window shows, and sets how later
 * writes are checked. sayRefused shows the refusal text with its details in an error box;
 * showSummary puts the warning summary, or the file's name, in status panel 0; useSettings hands
 * DataWrite a callback that builds the check options for each write request.
 */
#include "app/gui/WriteCheck.h"

#include "app/AppState.h"
#include "app/gui/MessageBox.h"
#include "app/gui/Shell.h"

#include <QFileInfo>

namespace WriteCheck {

bool sayRefused(QWidget *parent, const DataWrite::Outcome &outcome)
{
    if (!outcome.refused())
        return false;
    MessageBox::error(parent, DataWrite::refusal() + QStringLiteral("\n\n") + DataWrite::refusalDetails(outcome));
    return true;
}

void showSummary(Shell *shell, const DataWrite::Outcome &outcome, const QString &path)
{
    const QString summary = DataWrite::warningSummary(outcome);
    // An empty summary means no warnings, so the panel shows "Загружен файл : <name>" at once.
    shell->setStatusText(0, summary.isEmpty() ? QStringLiteral("Загружен файл : ") + BareFileName(path) : summary);
}

void useSettings(bool ftpMode, const QString &dialplanPath)
{
    // Mode and path are captured by value; later changes take effect only through another
    // useSettings call.
    DataWrite::setCheckOptions([ftpMode, dialplanPath](const DataWrite::Request &request) {
        ConfigCheck::Options options;
        options.folder = QFileInfo(request.path).absolutePath();
        if (ftpMode)
            options.includes = ConfigCheck::Options::Includes::NotChecked;
        // A dialplan write is not given contexts from dialplanPath; other kinds read them from it
        // on each request.
        if (request.kind != DataWrite::FileKind::Dialplan && !dialplanPath.isEmpty())
            options.dialplan = DataWrite::dialplanContexts(dialplanPath);
        return options;
    });
}

} // namespace WriteCheck
