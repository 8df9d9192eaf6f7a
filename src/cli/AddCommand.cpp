// add: a new number from options, from a template, or from both.
#include "cli/CliCommands.h"

#include "app/TextFile.h"
#include "cli/CliOutput.h"
#include "history/OperationText.h"
#include "peers/PeerEdits.h"
#include "peers/PeerTemplate.h"
#include "peers/TemplateSecret.h"

#include <QFile>

namespace CliCommands {

namespace {

using CliOutput::fail;

// The values of the new number as typed (options) or kept (template).
struct Fields {
    QString user;
    QString secret;
    QString context;
    QString codec;
    QString host;
    // Both flags start off; only the template or the --nat/--canreinvite options set them.
    bool nat = false;
    bool canreinvite = false;
};

// A template's values; options given later override them.
bool takeTemplate(const QString &path, const QString &number, Fields *fields, QString *error)
{
    PeerTemplates::TemplateRead read;
    QString reason;
    const QString cannotOpen = QStringLiteral("Невозможно открыть файл шаблона! ") + path;
    // A failed load and a short file both give "Невозможно открыть файл шаблона! <path>" with the
    // reason appended.
    if (!PeerTemplates::LoadTemplate(path, TemplateSecret::defaultKeyPath(), &read, &reason)) {
        *error = TextFile::withReason(cannotOpen, reason);
        return false;
    }
    // Guards the indexes 0 to 6 read below.
    if (read.values.size() < PeerTemplates::kTemplateLines) {
        *error = TextFile::withReason(cannotOpen, QStringLiteral("в файле меньше семи строк"));
        return false;
    }
    const QStringList &v = read.values;
    // Template order: secret, context, codec, host, nat, canreinvite, then a flag that makes the
    // user name equal the number.
    fields->secret = v[0];
    fields->context = v[1];
    fields->codec = v[2];
    fields->host = v[3];
    fields->nat = PeerTemplates::isOn(v[4]);
    fields->canreinvite = PeerTemplates::isOn(v[5]);
    if (PeerTemplates::isOn(v[6]))
        fields->user = number;
    // An unreadable password does not fail the load; --secret-file can supply it, and an empty
    // secret is caught by missingValues.
    if (read.passwordUnreadable)
        CliOutput::message(QStringLiteral("Пароль шаблона не удалось расшифровать: задайте его параметром --secret-file"));
    return true;
}

// The secret from a file, or from standard input for "-": the text without
// the line end it was saved with. Never from an argument, which ps and the
// shell's history would show.
bool readSecret(const QString &path, QString *secret, QString *error)
{
    QByteArray bytes;
    if (path == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            *error = QStringLiteral("Не удается прочитать пароль со стандартного ввода");
            return false;
        }
        bytes = in.readAll();
    } else {
        QString reason;
        if (!TextFile::readAll(path, &bytes, &reason)) {
            *error = TextFile::cannotRead(path, reason);
            return false;
        }
    }
    // Only one line end is removed: "pw\r\n" gives "pw", while "pw\n\n" gives "pw\n", which the
    // line-break check below then sees.
    if (bytes.endsWith('\n'))
        bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
    if (PeerBase::holdsLineBreak(bytes)) {
        *error = QStringLiteral("Пароль не может содержать перевод строки (файл %1)").arg(path);
        return false;
    }
    // The bytes are checked as UTF-8 before decoding, so fromUtf8 never meets a bad sequence.
    if (!DisplayText::isValidUtf8(bytes)) {
        *error = QStringLiteral("Пароль в файле %1 не в кодировке UTF-8").arg(path);
        return false;
    }
    *secret = QString::fromUtf8(bytes);
    return true;
}

bool takeOptions(const CliArgs &args, Fields *fields, QString *error)
{
    const QList<QPair<QString, QString *>> texts = {
        {QStringLiteral("user"), &fields->user},
        {QStringLiteral("context"), &fields->context},
        {QStringLiteral("codec"), &fields->codec},
        {QStringLiteral("host"), &fields->host},
    };
    // Only options present on the line overwrite a field, so template values stay for the rest.
    for (const auto &[name, field] : texts) {
        if (args.has(name))
            *field = args.value(name);
    }
    // The plain option sets true, the negated one false; add has already refused both together.
    if (args.has(QStringLiteral("nat")) || args.has(QStringLiteral("no-nat")))
        fields->nat = args.has(QStringLiteral("nat"));
    if (args.has(QStringLiteral("canreinvite")) || args.has(QStringLiteral("no-canreinvite")))
        fields->canreinvite = args.has(QStringLiteral("canreinvite"));
    // The secret file is read last, and a failure there fails the whole command.
    if (args.has(QStringLiteral("secret-file")))
        return readSecret(args.value(QStringLiteral("secret-file")), &fields->secret, error);
    return true;
}

// The options whose value neither the line nor the template gives.
QStringList missingValues(const Fields &fields)
{
    // Only the five texts are checked, since nat and canreinvite always have a value; the secret
    // is named by --secret-file, its only option.
    QStringList missing;
    const QList<QPair<const char *, const QString *>> texts = {
        {"--user", &fields.user},   {"--secret-file", &fields.secret}, {"--context", &fields.context},
        {"--codec", &fields.codec}, {"--host", &fields.host},
    };
    for (const auto &[name, value] : texts) {
        if (value->isEmpty())
            missing.append(QLatin1String(name));
    }
    return missing;
}

} // namespace

int add(const CliRun &run)
{
    // The conflicting pairs are refused before any template or data file is read.
    if (run.args.has(QStringLiteral("nat")) && run.args.has(QStringLiteral("no-nat")))
        return CliOutput::usage(QStringLiteral("--nat и --no-nat нельзя указать вместе"), QStringLiteral("add"));
    if (run.args.has(QStringLiteral("canreinvite")) && run.args.has(QStringLiteral("no-canreinvite")))
        return CliOutput::usage(QStringLiteral("--canreinvite и --no-canreinvite нельзя указать вместе"),
                                QStringLiteral("add"));
    // An absent number reads as empty here.
    const QString number = run.args.arguments.value(0);
    Fields fields;
    QString error;
    // The template is read before the options so that options given on the line override it.
    if (run.args.has(QStringLiteral("template"))
        && !takeTemplate(run.args.value(QStringLiteral("template")), number, &fields, &error))
        return fail(error);
    if (!takeOptions(run.args, &fields, &error))
        return fail(error);
    const QStringList missing = missingValues(fields);
    if (!missing.isEmpty()) {
        // With --template the message says neither source gave the value, e.g. "Не задано (ни
        // параметром, ни шаблоном): --host".
        const QString where = run.args.has(QStringLiteral("template")) ? QStringLiteral(" (ни параметром, ни шаблоном)")
                                                                       : QString();
        return CliOutput::usage(QStringLiteral("Заполните все данные о номере! Не задано%1: %2")
                                    .arg(where, missing.join(QStringLiteral(", "))),
                                QStringLiteral("add"));
    }

    // code, which loadBase and contextArgument may set, is also what a successful run returns.
    int code = CliOutput::Success;
    CliFiles::Base base;
    if (!loadBase(run, &base, &code))
        return code;
    PeerBase::NewPeer peer;
    peer.nat = fields.nat;
    peer.canreinvite = fields.canreinvite;
    // Each text is encoded for the loaded base's encoding; the context goes through
    // contextArgument instead.
    const QList<QPair<const QString *, QByteArray *>> typed = {
        {&number, &peer.number}, {&fields.user, &peer.user}, {&fields.secret, &peer.secret},
        {&fields.codec, &peer.codec}, {&fields.host, &peer.host},
    };
    for (const auto &[text, bytes] : typed) {
        if (!CliFiles::encodeArgument(*text, base, bytes, &error))
            return fail(error);
    }
    if (!contextArgument(run, base, fields.context, &peer.context, &code))
        return code;

    // AppendPeer checks the new peer against the loaded numbers and gives either a problem or the
    // edits; nothing is written before commit.
    const PeerBase::PeerAppend append = PeerBase::AppendPeer(base.numbers, peer);
    if (append.problem != PeerBase::NewPeerProblem::None)
        return fail(PeerBase::newPeerProblemText(append.problem, number));
    // The change is described by OperationText::added and names the one number it touches;
    // run.dryRun is passed on to commit.
    if (!CliFiles::commit(base, append.edits,
                          CliFiles::change(OperationText::added(peer.number, base.encoding), {peer.number}),
                          run.dryRun, &error))
        return fail(error);
    return code;
}

} // namespace CliCommands
