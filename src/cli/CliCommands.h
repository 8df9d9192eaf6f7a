#pragma once

#include "cli/CliArgs.h"
#include "cli/CliFiles.h"
#include "peers/PeerStream.h"

struct AmiSettings;

// The commands of vestaro-cli. Each returns the process's exit code
// (CliOutput::ExitCode) and has said on standard error what went wrong.
struct CliRun {
    const CliArgs &args;
    CliFiles::Sources sources;
    bool dryRun = false;
};

namespace CliCommands {

int numbers(const CliRun &run);
int contexts(const CliRun &run);
int show(const CliRun &run);
int setContext(const CliRun &run);
int deleteNumber(const CliRun &run);
int add(const CliRun &run);
int ami(const CliRun &run);
int check(const CliRun &run);
int switchContext(const CliRun &run);
int exportList(const CliRun &run);
int checkConfig(const CliRun &run);
int history(const CliRun &run);
int undo(const CliRun &run);
int verify(const CliRun &run);
int migrate(const CliRun &run);

// Shared by the commands: the files, read, with the error said and the exit
// code in *code when that fails.
bool loadBase(const CliRun &run, CliFiles::Base *base, int *code);
bool loadDialplan(const CliRun &run, CliFiles::Dialplan *dialplan, int *code);
// The bytes to write for a context named on the command line: the dialplan's
// own bytes when it defines a context of that name, else the text in
// sip.conf's encoding. A context the dialplan lacks is allowed (it may come
// from an included file), and said on standard error.
bool contextArgument(const CliRun &run, const CliFiles::Base &base, const QString &context, QByteArray *out,
                     int *code);
// A number named on the command line, as bytes of sip.conf.
QByteArray numberArgument(const CliFiles::Base &base, const QString &number);
// The numbers of the base in file order, or with --context only those whose
// section names that context, as the window's filter lists them.
bool listedNumbers(const CliRun &run, const CliFiles::Base &base, PeerBase::NumberList *numbers, int *code);
// The exchange's address from amiclient.conf, the user and password from the
// environment or the terminal; false with the reason said.
bool amiSettings(AmiSettings *settings, bool *md5, int *code);
// "Номер N не существует в базе".
int numberMissing(const QString &number);

// A change made in one pass over sip.conf (see StreamedPeerEdit), written
// through the one entry point of data-file writes when the edit changed
// something (the edit's own verdict comes first). The edit has been produced
// once afterwards, also when the write failed before the file was read.
DataWrite::Outcome commitStreamed(const CliRun &run, PeerBase::StreamedPeerEdit &edit, DataWrite::Request change);
// The context as the dialplan names it, when the dialplan is given, can be
// read and has it, and the name holds no line break: what set-context and
// switch then use without a word, in one pass over sip.conf.
bool dialplanContext(const CliRun &run, const QString &context, QByteArray *out);

} // namespace CliCommands
