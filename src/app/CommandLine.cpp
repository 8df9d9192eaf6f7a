/*
 * Turns the argument list into one action, with a Russian message for each refused command line,
 * and sets up the working directory for a run. parse knows -h/--help, -v/--version and
 * --data-home, plus at most one positional folder. An unknown option or bad syntax refuses the
 * whole line; otherwise help wins over version, and both win over the folder rules. enterWorkDir
 * makes the chosen folder current, and with create it first makes each missing folder on the path,
 * readable by the owner only.
 */
#include "app/CommandLine.h"

#include "app/Version.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption dataHome(QStringLiteral("data-home"));
    parser.addOptions({help, version, dataHome});

    CommandLine result;
    // Fail stays unless a branch below picks help, version or run; each refusing branch only fills
    // error.
    result.action = Fail;
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // Errors other than an unknown option keep the parser's own text.
        if (unknown.isEmpty()) {
            result.error = QStringLiteral("неверная командная строка: %1").arg(parser.errorText());
        } else {
            const QString &name = unknown.first();
            result.error = QStringLiteral("неизвестный параметр %1%2")
                               .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
        }
        return result;
    }
    const QStringList dirs = parser.positionalArguments();
    // Checked before the folder rules, so "vestaro -h a b" shows help despite the two folders.
    if (parser.isSet(help)) {
        result.action = ShowHelp;
    } else if (parser.isSet(version)) {
        result.action = ShowVersion;
    } else if (dirs.size() > 1) {
        result.error = QStringLiteral("можно указать только один рабочий каталог");
    } else if (parser.isSet(dataHome) && !dirs.isEmpty()) {
        result.error = QStringLiteral("--data-home и рабочий каталог нельзя указать вместе");
    } else if (!dirs.isEmpty() && dirs.first().isEmpty()) {
        result.error = QStringLiteral("пустое имя рабочего каталога");
    } else {
        result.action = Run;
        result.workDir = dirs.value(0);
        result.dataHome = parser.isSet(dataHome);
    }
    return result;
}

QStringList CommandLine::fromArgv(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    return arguments;
}

QString CommandLine::helpText()
{
    return QStringLiteral(
        "Использование: vestaro [КАТАЛОГ]\n"
        "               vestaro --data-home\n"
        "\n"
        "Vestaro — редактор конфигурации АТС Asterisk: номера SIP (sip.conf), план набора\n"
        "(extensions.conf), файлы на станции по FTP и консоль AMI.\n"
        "\n"
        "Программа работает в рабочем каталоге: в нём хранятся настройки Vestaro.conf\n"
        "и amiclient.conf, резервные копии (backup) и копии сеанса FTP (ftpsession).\n"
        "\n"
        "  КАТАЛОГ        рабочий каталог (без него — текущий каталог)\n"
        "  --data-home    рабочий каталог $XDG_DATA_HOME/vestaro (обычно\n"
        "                 ~/.local/share/vestaro); создаётся при первом запуске\n"
        "  -h, --help     показать эту справку и выйти\n"
        "  -v, --version  показать версию и выйти\n");
}

QString CommandLine::versionText()
{
    return QStringLiteral("Vestaro " VESTARO_VERSION "\n"
                          "Лицензия GPL-3.0-or-later: GNU GPL версии 3 или любой более поздней версии.\n");
}

QString dataHomeWorkDir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // With no writable data location the result is empty, which enterWorkDir reports as HOME not
    // being set.
    return base.isEmpty() ? QString() : base + QStringLiteral("/vestaro");
}

namespace {

// Like QDir::mkpath, but every folder it makes is private to the user, as the
// XDG base directory rules ask for the data home.
bool makePrivatePath(const QString &dir)
{
    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
    // Starting at 1 skips the root slash of the cleaned absolute path; for "/home/u/.local" the
    // prefixes checked or made are "/home", "/home/u" and "/home/u/.local".
    int from = 1;
    while (from <= path.size()) {
        int end = path.indexOf(QLatin1Char('/'), from);
        if (end < 0)
            end = int(path.size());
        const QString prefix = path.left(end);
        // Existing folders keep their permissions; only missing ones are made, with owner read,
        // write and search bits.
        if (!QFileInfo(prefix).isDir()
            && !QDir().mkdir(prefix, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        from = end + 1;
    }
    return true;
}

} // namespace

QString enterWorkDir(const QString &dir, bool create)
{
    if (dir.isEmpty())
        return QStringLiteral("Не найден каталог данных пользователя (не задан HOME)");
    if (create && !makePrivatePath(dir))
        return QStringLiteral("Не удалось создать рабочий каталог ") + dir;
    if (!QFileInfo(dir).isDir())
        return QStringLiteral("Рабочий каталог не найден: ") + dir;
    if (!QDir::setCurrent(dir))
        return QStringLiteral("Не удалось перейти в рабочий каталог ") + dir;
    return {};
}
