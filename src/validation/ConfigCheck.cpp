/*
 * Puts the public entry points over CheckRun: Checker and check() pass content through to it and
 * return its Report, while newErrors and newWarnings compare two reports by file and key so that
 * moved lines do not count as new. severityText and formatLine turn a finding into the one-line
 * text form.
 */
#include "validation/ConfigCheck.h"

#include "validation/CheckRun.h"
#include "validation/NameIndex.h"

#include <vector>

namespace ConfigCheck {

int Report::errorCount() const
{
    return int(std::count_if(findings.cbegin(), findings.cend(),
                             [](const Finding &f) { return f.severity == Severity::Error; }));
}

int Report::warningCount() const
{
    // Only two severities exist, so every finding that is not an error is a warning.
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
    // The whole size is known here, so it is given before the single feed.
    run.expect(content.size());
    run.feed(content);
    return run.finish();
}

namespace {

// A hash of a finding's file and key.
quint64 findingHash(const Finding &f)
{
    // The checked file's empty path hashes as 0, leaving only the key's hash; a path is hashed
    // over its UTF-16 bytes and spread by an odd multiplier before the XOR.
    const quint64 file = f.file.isEmpty()
        ? 0
        : hash64(QByteArrayView(reinterpret_cast<const char *>(f.file.utf16()), f.file.size() * 2));
    return hash64(f.key) ^ (file * 0x9E3779B97F4A7C15ull);
}

QList<Finding> added(const Report &before, const Report &after, Severity severity)
{
    // before's findings of the severity by file and key, each entry with the
    // count still to be matched: an open table of indexes into before, as a
    // window's check may compare a hundred thousand findings.
    struct Slot {
        quint64 hash = 0;
        qint32 index = -1; // the first finding of before with this file and key; -1: free
        qint32 left = 0;
    };
    qsizetype count = 0;
    for (const Finding &f : before.findings)
        count += f.severity == severity;
    quint32 size = 16;
    // A power of two at least twice the count keeps the table at most half full, so probing always
    // reaches a free slot and the mask works as a modulo: 20 findings give 16, 32, then 64.
    while (size < 2 * quint64(count))
        size <<= 1;
    const quint32 mask = size - 1;
    // With no findings the table stays empty; the count check at 420 keeps find from touching it.
    std::vector<Slot> table(count > 0 ? size : 0);
    const auto find = [&](const Finding &f, quint64 hash) -> Slot * {
        for (quint32 i = quint32(hash) & mask;; i = (i + 1) & mask) {
            Slot &slot = table[i];
            if (slot.index < 0)
                return &slot;
            const Finding &known = before.findings[slot.index];
            if (slot.hash == hash && known.key == f.key && known.file == f.file)
                return &slot;
        }
    };
    // Findings with the same file and key share one slot and raise its count: two in before
    // against three in after leave the third reported.
    for (qsizetype i = 0; i < before.findings.size() && count > 0; ++i) {
        const Finding &f = before.findings[i];
        if (f.severity != severity)
            continue;
        const quint64 hash = findingHash(f);
        Slot *slot = find(f, hash);
        if (slot->index < 0)
            *slot = {hash, qint32(i), 0};
        ++slot->left;
    }
    QList<Finding> out;
    for (const Finding &f : after.findings) {
        if (f.severity != severity)
            continue;
        Slot *slot = count > 0 ? find(f, findingHash(f)) : nullptr;
        if (slot && slot->index >= 0 && slot->left > 0)
            --slot->left;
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
    // A finding from an included file keeps its own path; the given file stands only for the
    // checked one.
    return (finding.file.isEmpty() ? file : finding.file) + QLatin1Char(':') + QString::number(finding.line)
        + QLatin1Char(':') + severityText(finding.severity) + QLatin1Char(':') + finding.text;
}

} // namespace ConfigCheck
