#include "app/DataWrite.h"

#include "app/TextFile.h"
#include "app/ByteBuffer.h"
#include "history/HistoryRecorder.h"
#include "history/StoredBlob.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <atomic>
#include <optional>
#include <sys/stat.h>

namespace DataWrite {

namespace {

std::atomic<Origin> g_origin{Origin::Window};

QMutex g_lock; // the options and the kept reports; writes may run off the window's thread
CheckOptions g_options;

QMutex g_listenerMutex;
std::function<void(const QString &)> g_listener;
std::function<void(const Request &)> g_writeListener;

// The report of the content last written or checked for a path, while the
// file on disk is the one it was made of: a write that follows another does
// not read and check the old content again.
struct Kept {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    ConfigCheck::Report report;
};
QHash<QString, Kept> g_kept;

bool sameFile(const QString &path, Kept *identity)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    const qint64 mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    const bool same = identity->device == st.st_dev && identity->inode == st.st_ino && identity->size == st.st_size
        && identity->mtimeNs == mtime;
    identity->device = st.st_dev;
    identity->inode = st.st_ino;
    identity->size = st.st_size;
    identity->mtimeNs = mtime;
    return same;
}

// Hands every byte on to the file's sink and to the check, and keeps a copy
// for the history when asked to.
class CheckingSink : public ByteSink
{
public:
    CheckingSink(ByteSink &out, ConfigCheck::Checker &checker, ByteBuffer *copy)
        : m_out(out)
        , m_checker(checker)
        , m_copy(copy)
    {
        setBuffer(m_buffer, m_buffer + sizeof m_buffer);
    }

protected:
    void drain(const char *data, qsizetype size) override
    {
        m_checker.feed(QByteArrayView(data, size));
        if (m_copy)
            m_copy->append(data, size);
        m_out.put(data, size);
    }

private:
    ByteSink &m_out;
    ConfigCheck::Checker &m_checker;
    ByteBuffer *m_copy;
    char m_buffer[kLeastRoom];
};

HistoryRecorder::Write historyWrite(const Request &request)
{
    HistoryRecorder::Write write;
    write.place = request.history;
    write.path = request.path;
    write.operation = request.operation;
    write.numbers = request.numbers;
    write.origin = request.origin == Origin::Tool ? ChangeMessage::Origin::Tool : ChangeMessage::Origin::Window;
    return write;
}

// The history's step after a successful write: the change is committed, and
// a history that cannot be kept is said once.
void record(HistoryRecorder &history, Outcome *outcome)
{
    history.record();
    outcome->changeId = history.changeId();
    outcome->historyProblem = history.problemToTell();
    if (outcome->historyProblem.isEmpty())
        return;
    std::function<void(const QString &)> listener;
    {
        const QMutexLocker locker(&g_listenerMutex);
        listener = g_listener;
    }
    if (listener)
        listener(outcome->historyProblem);
}

} // namespace

bool checkFile(const Request &request, ConfigCheck::Report *report, QString *error)
{
    Kept identity;
    {
        QMutexLocker locker(&g_lock);
        identity = g_kept.value(request.path);
    }
    if (sameFile(request.path, &identity)) {
        *report = identity.report;
        return true;
    }
    const qint64 start = QDateTime::currentMSecsSinceEpoch() * 1000000;
    QByteArray bytes;
    if (!TextFile::readAll(request.path, &bytes, error))
        return false;
    *report = ConfigCheck::check(request.kind, bytes, checkOptions(request));
    // Kept only when the file's time is older than a second: a change within
    // the same clock tick could leave its size and time as they were.
    if (sameFile(request.path, &identity) && identity.mtimeNs + 1000000000 <= start)
        written(request, *report);
    return true;
}

std::optional<ConfigCheck::Contexts> dialplanContexts(const QString &path)
{
    ConfigCheck::Report report;
    if (path.isEmpty() || !checkFile({path, FileKind::Dialplan}, &report))
        return std::nullopt;
    return report.contexts;
}

namespace {

// What the file holds now, checked: nothing for a file that does not exist
// yet; a file that cannot be read counts as holding no errors (every error of
// the new content is then new).
ConfigCheck::Report oldReport(const Request &request)
{
    ConfigCheck::Report report;
    if (!TextFile::isExistingFile(request.path) || !checkFile(request, &report))
        return {};
    return report;
}

// The same from the content the caller read: the kept report when it is
// still the file's, else that content checked.
ConfigCheck::Report previousReport(const Request &request, QByteArrayView previous)
{
    Kept identity;
    {
        QMutexLocker locker(&g_lock);
        identity = g_kept.value(request.path);
    }
    if (sameFile(request.path, &identity))
        return identity.report;
    return ConfigCheck::check(request.kind, previous, checkOptions(request));
}

} // namespace

void written(const Request &request, const ConfigCheck::Report &report)
{
    Kept identity;
    identity.report = report;
    sameFile(request.path, &identity);
    {
        QMutexLocker locker(&g_lock);
        g_kept.insert(request.path, identity);
    }
    std::function<void(const Request &)> listener;
    {
        const QMutexLocker locker(&g_listenerMutex);
        listener = g_writeListener;
    }
    if (listener)
        listener(request);
}

Origin Request::defaultOrigin()
{
    return g_origin.load(std::memory_order_relaxed);
}

void setDefaultOrigin(Origin origin)
{
    g_origin.store(origin, std::memory_order_relaxed);
}

void setHistoryListener(std::function<void(const QString &)> listener)
{
    const QMutexLocker locker(&g_listenerMutex);
    g_listener = std::move(listener);
}

void setWriteListener(std::function<void(const Request &)> listener)
{
    const QMutexLocker locker(&g_listenerMutex);
    g_writeListener = std::move(listener);
}

void setCheckOptions(CheckOptions options)
{
    QMutexLocker locker(&g_lock);
    g_options = std::move(options);
}

ConfigCheck::Options checkOptions(const Request &request)
{
    CheckOptions options;
    {
        QMutexLocker locker(&g_lock);
        options = g_options;
    }
    if (options)
        return options(request);
    ConfigCheck::Options defaults;
    defaults.folder = QFileInfo(request.path).absolutePath();
    return defaults;
}

Outcome verdict(const Request &request, const ConfigCheck::Report &report, const QByteArrayView *previous)
{
    Outcome outcome;
    // The old content matters only when the new one has findings: a sound
    // write does not read it.
    ConfigCheck::Report old;
    if (!report.findings.isEmpty())
        old = previous ? previousReport(request, *previous) : oldReport(request);
    outcome.newErrors = ConfigCheck::newErrors(old, report);
    if (outcome.refused()) {
        outcome.reason = refusal();
        return outcome;
    }
    for (const ConfigCheck::Finding &f : report.findings) {
        if (f.severity == ConfigCheck::Severity::Warning)
            outcome.warnings.append(f);
    }
    outcome.newWarnings = ConfigCheck::newWarnings(old, report);
    return outcome;
}

Outcome commit(const Request &request, const QByteArray &content, const QByteArrayView *previous)
{
    // First the check: a refused content touches neither the file nor its
    // history.
    const ConfigCheck::Report report = ConfigCheck::check(request.kind, content, checkOptions(request));
    Outcome outcome = verdict(request, report, previous);
    if (outcome.refused())
        return outcome;
    // The history notes the file as found, and stores the new bytes on the
    // second core while the file is written.
    HistoryRecorder history(historyWrite(request));
    history.storeContent(content);
    outcome.written = TextFile::writeAll(request.path, content, &outcome.reason);
    if (outcome.written) {
        written(request, report);
        record(history, &outcome);
    }
    return outcome;
}

Outcome commit(const Request &request, const Producer &produce, const QByteArrayView *previous,
              const std::function<bool(QString *)> &callerVerdict)
{
    // The check reads the content on its way to the file. A write in place
    // produces the content twice (measured and judged, then written): once
    // the verdict is given, the pieces go straight to the file.
    const ConfigCheck::Options options = checkOptions(request);
    std::optional<ConfigCheck::Checker> checker;
    bool judged = false;
    // The history keeps the content as it passes (streamed content is never
    // whole in memory otherwise), and starts storing it as soon as it is
    // complete: beside the rest of the write (the file's sync, the rename).
    const HistoryRecorder::Write write = historyWrite(request);
    const bool keep = HistoryRecorder::isEnabled();
    ByteBuffer content;
    std::unique_ptr<StoredBlob> stored;
    bool adopted = false;
    const Producer checked = [&](ByteSink &sink) {
        if (judged) {
            produce(sink);
            return;
        }
        checker.emplace(request.kind, options);
        content.clear();
        stored.reset();
        // Room for about the old size at once: a buffer grown step by step
        // would leave each smaller one behind (see ByteBuffer).
        if (keep && content.capacity() == 0) {
            const qint64 old = previous ? previous->size() : QFileInfo(request.path).size();
            content.reserve(qsizetype(old + old / 16));
        }
        CheckingSink tee(sink, *checker, keep ? &content : nullptr);
        produce(tee);
        tee.finish();
        if (keep)
            stored = HistoryRecorder::startStoring(write, content.view());
    };
    Outcome outcome;
    ConfigCheck::Report report;
    // The history notes the file as found once the check let the content
    // through and before the file changes: a refused write leaves no trace.
    std::optional<HistoryRecorder> history;
    const TextFile::Verdict judge = [&](QString *reason) {
        // The caller's own word comes first.
        if (callerVerdict && !callerVerdict(reason))
            return false;
        report = checker->finish();
        judged = true;
        outcome = verdict(request, report, previous);
        *reason = outcome.reason;
        if (outcome.refused())
            return false;
        history.emplace(write);
        if (stored) {
            history->adoptContent(std::move(stored));
            adopted = true;
        }
        return true;
    };
    QString reason;
    outcome.written = TextFile::writeAll(request.path, checked, &reason, judge);
    if (!outcome.written) {
        outcome.reason = reason;
        return outcome;
    }
    written(request, report);
    if (history) {
        if (!adopted)
            history->storeContent(content.view());
        record(*history, &outcome);
    }
    return outcome;
}

QString refusal()
{
    return QStringLiteral("Изменение не записано: файл стал бы недопустим для Asterisk");
}

QString refusalDetails(const Outcome &outcome, int limit)
{
    QStringList lines;
    for (const ConfigCheck::Finding &f : outcome.newErrors) {
        if (lines.size() == limit) {
            lines << QStringLiteral("… и ещё %1").arg(outcome.newErrors.size() - limit);
            break;
        }
        lines << (f.file.isEmpty() ? QString() : QFileInfo(f.file).fileName() + QLatin1Char(' '))
                + QStringLiteral("строка %1: ").arg(f.line) + f.text;
    }
    return lines.join(QLatin1Char('\n'));
}

QString warningSummary(const Outcome &outcome)
{
    if (!outcome.newWarnings.isEmpty())
        return QStringLiteral("Новых предупреждений проверки: %1").arg(outcome.newWarnings.size());
    if (!outcome.warnings.isEmpty())
        return QStringLiteral("Предупреждений проверки: %1").arg(outcome.warnings.size());
    return {};
}

} // namespace DataWrite
