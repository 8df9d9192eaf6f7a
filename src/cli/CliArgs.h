#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// A command line of vestaro-cli taken apart: the command, its arguments and
// the options given anywhere on the line ("--name value", "--name=value", or
// a switch without a value). "--" ends the options; an argument that starts
// with "-" and a digit is an argument (a number may be written "-100").
struct CliArgs {
    QString command;
    QStringList arguments;
    QHash<QString, QString> values;
    QSet<QString> switches;
    // Why the line could not be taken apart; empty when it could.
    QString error;

    bool has(const QString &name) const { return switches.contains(name) || values.contains(name); }
    QString value(const QString &name) const { return values.value(name); }

    static CliArgs parse(const QStringList &arguments);
    // Options of the line that the command does not take, as "--name".
    QStringList optionsOutside(const QStringList &allowed) const;
};
