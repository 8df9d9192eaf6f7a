#include "app/CommandLine.h"
#include "app/DataWrite.h"
#include "history/Compaction.h"
#include "cli/CliApp.h"
#include "cli/CliOutput.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    DataWrite::setDefaultOrigin(DataWrite::Origin::Tool);
    // A run ends right after its write, which would stop the compression of a
    // large version half done: the packing compresses what a run stored.
    Compaction::setEnabled(false);
    DataWrite::setHistoryListener([](const QString &problem) {
        CliOutput::message(QStringLiteral("история изменений не ведётся: ") + problem);
    });
    const int code = CliApp::run(CommandLine::fromArgv(argc, argv));
    // A write error of standard output (a full disk, a closed pipe) is an error too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return code == 0 ? 1 : code;
    return code;
}
