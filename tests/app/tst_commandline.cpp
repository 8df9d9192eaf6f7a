/*
 * Tests argument parsing into an action, a working directory, a data-home flag and an error text,
 * then the enterWorkDir helper that creates and enters the working directory. The parse rows call
 * CommandLine::parse alone. The directory tests change this process's current directory through
 * enterWorkDir and check it afterwards. The display test starts the built program as a child with
 * a stripped environment and checks that it exits early and touches nothing.
 */
#include "app/CommandLine.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void dataHomeIsMadePrivate();
    void refusedWorkDirs();
    void noDisplay_data();
    void noDisplay();
};

// Registers the enum so it can be a QTest data column.
Q_DECLARE_METATYPE(CommandLine::Action)

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<bool>("dataHome");
    // A fragment the error text must contain; an empty value means the error must be empty.
    QTest::addColumn<QString>("errorNames");

    // Prepends the program name as the first argument, as a real command line has.
    const auto args = [](std::initializer_list<const char *> list) {
        QStringList out{QStringLiteral("vestaro")};
        for (const char *a : list)
            out.append(QString::fromUtf8(a));
        return out;
    };
    QTest::newRow("nothing: current directory") << args({}) << CommandLine::Run << QString() << false << QString();
    QTest::newRow("a directory") << args({"/srv/pbx"}) << CommandLine::Run << QStringLiteral("/srv/pbx") << false
                                 << QString();
    QTest::newRow("data home") << args({"--data-home"}) << CommandLine::Run << QString() << true << QString();
    QTest::newRow("directory after --") << args({"--", "-odd"}) << CommandLine::Run << QStringLiteral("-odd")
                                        << false << QString();
    QTest::newRow("help") << args({"--help"}) << CommandLine::ShowHelp << QString() << false << QString();
    // Two directories alone are an error, yet -h anywhere still wins.
    QTest::newRow("-h wins over an unusable rest") << args({"a", "b", "-h"}) << CommandLine::ShowHelp << QString()
                                                   << false << QString();
    QTest::newRow("version") << args({"-v"}) << CommandLine::ShowVersion << QString() << false << QString();
    QTest::newRow("unknown long option") << args({"--verbose"}) << CommandLine::Fail << QString() << false
                                         << QStringLiteral("--verbose");
    QTest::newRow("unknown short option") << args({"-x", "dir"}) << CommandLine::Fail << QString() << false
                                          << QStringLiteral("-x");
    // --data-home is a switch; giving it a value is an error that names the option.
    QTest::newRow("value to a switch") << args({"--data-home=/tmp"}) << CommandLine::Fail << QString() << false
                                       << QStringLiteral("--data-home");
    QTest::newRow("two directories") << args({"a", "b"}) << CommandLine::Fail << QString() << false
                                     << QStringLiteral("один");
    // --data-home already chooses the directory, so adding another directory is refused.
    QTest::newRow("data home and a directory") << args({"--data-home", "a"}) << CommandLine::Fail << QString()
                                               << false << QStringLiteral("--data-home");
    QTest::newRow("empty directory name") << args({""}) << CommandLine::Fail << QString() << false
                                          << QStringLiteral("пустое");
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, workDir);
    QFETCH(bool, dataHome);
    QFETCH(QString, errorNames);

    const CommandLine command = CommandLine::parse(arguments);
    QCOMPARE(command.action, action);
    QCOMPARE(command.workDir, workDir);
    QCOMPARE(command.dataHome, dataHome);
    QVERIFY2(errorNames.isEmpty() ? command.error.isEmpty() : command.error.contains(errorNames),
             qPrintable(command.error));
}

// The desktop entry starts the program in a folder that may not exist yet:
// every missing level is made, private to the user, and becomes the working
// directory; a second start finds it in place.
void TestCommandLine::dataHomeIsMadePrivate()
{
    WorkDir work;
    const QString home = work.file(QStringLiteral("share/vestaro"));
    // An empty string means success; with creation allowed, each missing level of share/vestaro is
    // made.
    QCOMPARE(enterWorkDir(home, true), QString());
    QCOMPARE(QDir::currentPath(), QFileInfo(home).canonicalFilePath());
    // Group and other bits; none may be set on the new levels.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFileInfo(home).permissions() & others, QFile::Permissions());
    // The intermediate level made on the way is private too, not only the last one.
    QCOMPARE(QFileInfo(work.file(QStringLiteral("share"))).permissions() & others, QFile::Permissions());

    // Moving out first makes the second call enter the existing folder again rather than find
    // itself already there.
    QDir::setCurrent(work.path());
    QCOMPARE(enterWorkDir(home, true), QString());
    QCOMPARE(QDir::currentPath(), QFileInfo(home).canonicalFilePath());
}

void TestCommandLine::refusedWorkDirs()
{
    WorkDir work;
    TestFiles::write(work.file(QStringLiteral("plain")), "x");

    // A directory given by hand must exist: a typo is not silently created.
    QVERIFY(enterWorkDir(work.file(QStringLiteral("missing")), false).contains(QStringLiteral("missing")));
    QVERIFY(!QFileInfo::exists(work.file(QStringLiteral("missing"))));
    // A plain file is refused, as is a path under it even with creation allowed, and an empty
    // path.
    QVERIFY(!enterWorkDir(work.file(QStringLiteral("plain")), false).isEmpty());
    QVERIFY(!enterWorkDir(work.file(QStringLiteral("plain/sub")), true).isEmpty());
    QVERIFY(!enterWorkDir(QString(), true).isEmpty());
    // After every refusal the current directory is still the work folder.
    QCOMPARE(QDir::currentPath(), QFileInfo(work.path()).canonicalFilePath());
}

void TestCommandLine::noDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("emptyVariable");

    QTest::newRow("none set") << QStringList() << QString();
    // A DISPLAY variable that is set but empty counts as no display.
    QTest::newRow("DISPLAY set but empty") << QStringList() << QStringLiteral("DISPLAY");
    QTest::newRow("with a directory") << QStringList{QStringLiteral(".")} << QString();
    QTest::newRow("from the desktop entry") << QStringList{QStringLiteral("--data-home")} << QString();
}

// Started where there is no graphical session, the program says so in one
// Russian line, points to vestaro-cli and stops before it touches anything,
// instead of aborting in the toolkit's platform start.
void TestCommandLine::noDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, emptyVariable);

    WorkDir work;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables and no forced platform, the program has no graphical session to
    // use.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    if (!emptyVariable.isEmpty())
        env.insert(emptyVariable, QString());
    // Data home points into the work folder, so anything the program created there would show up
    // in the final check.
    env.insert(QStringLiteral("XDG_DATA_HOME"), work.file(QStringLiteral("data")));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(work.path());
    program.start(QStringLiteral(VESTARO_GUI), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Exit code 1, nothing on standard output and exactly one line on standard error.
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QString error = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(error.count(QLatin1Char('\n')), 1);
    QVERIFY2(error.startsWith(QStringLiteral("vestaro: нужен графический сеанс")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("vestaro-cli")), qPrintable(error));
    // The work folder is still empty, even in the --data-home row: nothing was created before the
    // program stopped.
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
