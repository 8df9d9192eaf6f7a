/*
 * Splits a command line into options and words in one pass from left to right. The first word
 * becomes the command and the rest become its arguments. Whether an option consumes the next
 * argument depends on whether its name is in the set of value options. Parsing stops at the first
 * bad option and records the reason in error, leaving command and arguments empty.
 */
#include "cli/CliArgs.h"

namespace {

// Options that take a value; every other option is a switch.
const QSet<QString> &valueOptions()
{
    static const QSet<QString> names = {
        QStringLiteral("sip"),   QStringLiteral("dialplan"), QStringLiteral("context"),  QStringLiteral("user"),
        QStringLiteral("codec"), QStringLiteral("host"),     QStringLiteral("template"), QStringLiteral("secret-file"),
        QStringLiteral("timeout"), QStringLiteral("pjsip"), QStringLiteral("file"), QStringLiteral("max-count"), QStringLiteral("to"),
    };
    return names;
}

// "-" alone, and "-5" or "-100", count as words, not options.
bool isOption(const QString &arg)
{
    if (arg.size() < 2 || arg[0] != QLatin1Char('-'))
        return false;
    return !arg[1].isDigit();
}

} // namespace

CliArgs CliArgs::parse(const QStringList &arguments)
{
    CliArgs args;
    QStringList words;
    bool optionsEnded = false;
    // Index 0 is skipped because it holds the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (optionsEnded || !isOption(arg)) {
            words.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name;
        // Only these three single-dash forms exist, so "-x" is an error. "-n" maps to max-count,
        // which then takes a value.
        if (arg == QLatin1String("-h")) {
            name = QStringLiteral("help");
        } else if (arg == QLatin1String("-v")) {
            name = QStringLiteral("version");
        } else if (arg == QLatin1String("-n")) {
            name = QStringLiteral("max-count");
        } else if (arg.startsWith(QLatin1String("--"))) {
            name = arg.mid(2);
        } else {
            args.error = QStringLiteral("неизвестный параметр %1").arg(arg);
            return args;
        }
        // "--context=from-int" gives the name "context" and the value "from-int". "--file=" gives
        // an empty value.
        const qsizetype eq = name.indexOf(QLatin1Char('='));
        QString value;
        const bool inline_ = eq >= 0;
        if (inline_) {
            value = name.mid(eq + 1);
            name.truncate(eq);
        }
        if (!valueOptions().contains(name)) {
            if (inline_) {
                args.error = QStringLiteral("параметр --%1 не принимает значения").arg(name);
                return args;
            }
            // A repeated switch is silently kept once. A repeated value option, by contrast, is an
            // error.
            args.switches.insert(name);
            continue;
        }
        if (!inline_) {
            if (i + 1 >= arguments.size()) {
                args.error = QStringLiteral("у параметра --%1 нет значения").arg(name);
                return args;
            }
            // The next argument is taken as it is, even when it begins with "--".
            value = arguments[++i];
        }
        if (args.values.contains(name)) {
            args.error = QStringLiteral("параметр --%1 указан дважды").arg(name);
            return args;
        }
        args.values.insert(name, value);
    }
    if (!words.isEmpty()) {
        args.command = words.takeFirst();
        args.arguments = words;
    }
    return args;
}

QStringList CliArgs::optionsOutside(const QStringList &allowed) const
{
    QStringList outside;
    for (const QString &name : switches)
        if (!allowed.contains(name))
            outside.append(QStringLiteral("--") + name);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!allowed.contains(it.key()))
            outside.append(QStringLiteral("--") + it.key());
    // Sorted, so the report does not depend on the hash order of switches and values.
    outside.sort();
    return outside;
}
