#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QtTest>

#include <functional>

// Runs the built vestaro-cli as a user's shell would, with the event loop
// turning meanwhile (a test's own servers keep answering).
namespace CliRunner {

struct Result {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

struct Options {
    QString dir; // empty: the current directory
    QByteArray input; // standard input, then closed
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::function<void()> childModifier;
};

inline Options in(const QString &dir)
{
    Options options;
    options.dir = dir;
    return options;
}

inline Result run(const QStringList &arguments, const Options &options = {})
{
    QProcess process;
    if (!options.dir.isEmpty())
        process.setWorkingDirectory(options.dir);
    process.setProcessEnvironment(options.environment);
    if (options.childModifier)
        process.setChildProcessModifier(options.childModifier);
    process.start(QStringLiteral(VESTARO_CLI), arguments);
    Result result;
    if (!process.waitForStarted(30000))
        return result;
    process.write(options.input);
    process.closeWriteChannel();
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 120000))
        process.kill();
    process.waitForFinished(5000);
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace CliRunner
