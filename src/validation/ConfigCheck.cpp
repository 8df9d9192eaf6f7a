#include "validation/ConfigCheck.h"

#include "validation/CheckRun.h"

#include <QHash>

namespace ConfigCheck {

int Report::errorCount() const
{
    return int(std::count_if(findings.cbegin(), findings.cend(),
                             [](const Finding &f) { return f.severity == Severity::Error; }));
}

int Report::warningCount() const
{
    return int(findings.size()) - errorCount();
}

Checker::Checker(Kind kind, Options options)
    : d(std::make_unique<CheckRun>(kind, std::move(options)))
{
}

Checker::~Checker() = default;

void Checker::feed(QByteArrayView piece)
{
    d->feed(piece);
}

Report Checker::finish()
{
    return d->finish();
}

Report check(Kind kind, QByteArrayView content, const Options &options)
{
    CheckRun run(kind, options);
    run.expect(content.size());
    run.feed(content);
    return run.finish();
}

namespace {

QList<Finding> added(const Report &before, const Report &after, Severity severity)
{
    QHash<QPair<QString, QByteArray>, int> old;
    for (const Finding &f : before.findings) {
        if (f.severity == severity)
            ++old[{f.file, f.key}];
    }
    QList<Finding> out;
    for (const Finding &f : after.findings) {
        if (f.severity != severity)
            continue;
        int &count = old[{f.file, f.key}];
        if (count > 0)
            --count;
        else
            out.append(f);
    }
    return out;
}

} // namespace

QList<Finding> newErrors(const Report &before, const Report &after)
{
    return added(before, after, Severity::Error);
}

QList<Finding> newWarnings(const Report &before, const Report &after)
{
    return added(before, after, Severity::Warning);
}

QString severityText(Severity severity)
{
    return severity == Severity::Error ? QStringLiteral("ошибка") : QStringLiteral("предупреждение");
}

QString formatLine(const Finding &finding, const QString &file)
{
    return (finding.file.isEmpty() ? file : finding.file) + QLatin1Char(':') + QString::number(finding.line)
        + QLatin1Char(':') + severityText(finding.severity) + QLatin1Char(':') + finding.text;
}

} // namespace ConfigCheck
