/*
 * Runs one command line of vestaro-cli. It parses the line, answers help and version requests,
 * looks the command up in a fixed table, then checks the options, the argument count and line
 * breaks. It then finds the files and calls the command's function with a CliRun. The table is
 * where each command's own options, its argument limits and its use of --dry-run are stated. run()
 * checks these in a fixed order and stops at the first failure with a usage or failure message.
 */
#include "cli/CliApp.h"

#include "cli/CliCommands.h"
#include "cli/CliHelp.h"
#include "cli/CliOutput.h"

#include <limits>

namespace CliApp {

namespace {

// One row of the command table. minArguments and maxArguments bound, inclusively, the number of
// words after the command name.
struct Command {
    const char *name;
    QStringList options; // besides --sip, --pjsip, --dialplan and --help
    int minArguments;
    int maxArguments;
    bool changesFile; // takes --dry-run
    int (*run)(const CliRun &);
};

const QList<Command> &commands()
{
    // A function-local static, built on the first call. findCommand returns pointers into it, and
    // these stay valid until exit. The upper limits of "verify" (1000000) and "migrate" (the int
    // maximum) allow practically any count of arguments.
    static const QList<Command> list = {
        {"numbers", {QStringLiteral("context")}, 0, 0, false, CliCommands::numbers},
        {"contexts", {}, 0, 0, false, CliCommands::contexts},
        {"show", {}, 1, 1, false, CliCommands::show},
        {"set-context", {}, 2, 2, true, CliCommands::setContext},
        {"add",
         {QStringLiteral("user"), QStringLiteral("secret-file"), QStringLiteral("context"), QStringLiteral("codec"),
          QStringLiteral("host"), QStringLiteral("nat"), QStringLiteral("no-nat"), QStringLiteral("canreinvite"),
          QStringLiteral("no-canreinvite"), QStringLiteral("template")},
         1, 1, true, CliCommands::add},
        {"delete", {}, 1, 1, true, CliCommands::deleteNumber},
        {"switch", {}, 2, 2, true, CliCommands::switchContext},
        {"check", {}, 0, 0, true, CliCommands::check},
        {"export", {QStringLiteral("context")}, 1, 1, true, CliCommands::exportList},
        {"ami", {QStringLiteral("timeout")}, 2, 2, false, CliCommands::ami},
        {"check-config", {}, 0, 0, false, CliCommands::checkConfig},
        {"history", {QStringLiteral("file"), QStringLiteral("max-count")}, 0, 2, false, CliCommands::history},
        {"undo", {}, 1, 1, true, CliCommands::undo},
        {"verify", {QStringLiteral("dialplan-contexts"), QStringLiteral("reload")}, 0, 1000000, false,
         CliCommands::verify},
        {"migrate",
         {QStringLiteral("to"), QStringLiteral("all"), QStringLiteral("remove"), QStringLiteral("dialplan-rewrite")},
         0, std::numeric_limits<int>::max(), true, CliCommands::migrate},
    };
    return list;
}

// A linear search on the exact, case-sensitive name. It returns nullptr when no row matches.
const Command *findCommand(const QString &name)
{
    for (const Command &command : commands()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

// A line break in an argument would split a line of the file (or of an AMI
// action) in two.
bool holdsLineBreak(const QStringList &arguments)
{
    return std::any_of(arguments.cbegin(), arguments.cend(), [](const QString &a) {
        return a.contains(QLatin1Char('\n')) || a.contains(QLatin1Char('\r'));
    });
}

} // namespace

int run(const QStringList &arguments)
{
    const CliArgs args = CliArgs::parse(arguments);
    if (!args.error.isEmpty())
        return CliOutput::usage(args.error);

    // "help" and "help COMMAND" as well as --help.
    const bool helpWord = args.command == QLatin1String("help");
    // "help show" and "show --help" both give the topic "show". "help" alone or "--help" alone
    // gives an empty topic and so the overall help. Help is answered before the command table is
    // consulted, so an unknown topic is caught only by CliHelp::command returning empty text.
    const QString topic = helpWord ? args.arguments.value(0) : args.command;
    if (helpWord || args.has(QStringLiteral("help"))) {
        if (topic.isEmpty()) {
            CliOutput::print(CliHelp::overall());
            return CliOutput::Success;
        }
        const QString text = CliHelp::command(topic);
        if (text.isEmpty())
            return CliOutput::usage(QStringLiteral("неизвестная команда %1").arg(topic));
        CliOutput::print(text);
        return CliOutput::Success;
    }
    // --version is answered only when no help was asked for, with or without a command.
    if (args.has(QStringLiteral("version"))) {
        CliOutput::print(CliHelp::version());
        return CliOutput::Success;
    }
    if (args.command.isEmpty())
        return CliOutput::usage(QStringLiteral("не указана команда"));
    const Command *command = findCommand(args.command);
    if (!command)
        return CliOutput::usage(QStringLiteral("неизвестная команда %1").arg(args.command));

    // The number-file and dialplan options are accepted by every command. --dry-run is accepted
    // only by commands that change a file. Because the list of options outside is sorted, the one
    // reported is the alphabetically first.
    QStringList allowed = command->options;
    allowed << QStringLiteral("sip") << QStringLiteral("pjsip") << QStringLiteral("dialplan");
    if (command->changesFile)
        allowed << QStringLiteral("dry-run");
    const QStringList outside = args.optionsOutside(allowed);
    if (!outside.isEmpty())
        return CliOutput::usage(QStringLiteral("%1: неизвестный параметр %2").arg(args.command, outside.first()),
                                args.command);
    const qsizetype count = args.arguments.size();
    // For example, "show" alone gives count 0 < 1, which is reported as missing arguments. "show
    // 100 200" gives count 2 > 1, and the last argument, "200", is named as the extra one.
    if (count < command->minArguments || count > command->maxArguments)
        return CliOutput::usage(count < command->minArguments ? QStringLiteral("%1: не хватает аргументов").arg(args.command)
                                                              : QStringLiteral("%1: лишний аргумент «%2»")
                                                                    .arg(args.command, args.arguments.last()),
                                args.command);
    // The raw list is tested, so option values are checked as well as the positional words.
    if (holdsLineBreak(arguments))
        return CliOutput::fail(QStringLiteral("аргумент содержит перевод строки: он разорвал бы строку файла"));

    // dry-run can only be set here for a command with changesFile, because the option check above
    // rejects it otherwise.
    CliRun run{args, {}, args.has(QStringLiteral("dry-run"))};
    QString error;
    if (!CliFiles::findSources(args, &run.sources, &error))
        return CliOutput::fail(error);
    return command->run(run);
}

} // namespace CliApp
