#include "app/DataWrite.h"

#include "app/DataWriteReports.h"
#include "app/TextFile.h"
#include "history/HistoryRecorder.h"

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

// Hands every byte on to the file's sink and to the check.
class CheckingSink : public ByteSink
{
public:
    CheckingSink(ByteSink &out, ConfigCheck::Checker &checker)
        : m_out(out)
        , m_checker(checker)
    {
        setBuffer(m_buffer, m_buffer + sizeof m_buffer);
    }
    // Whether the findings of the content may be kept (see DataWriteReports).
    bool keepable() const { return m_keepable; }

protected:
    void drain(const char *data, qsizetype size) override
    {
        m_checker.feed(QByteArrayView(data, size));
        m_keepable = m_keepable && DataWriteReports::keepable(QByteArrayView(data, size));
        m_out.put(data, size);
    }

private:
    ByteSink &m_out;
    ConfigCheck::Checker &m_checker;
    bool m_keepable = true;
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

// The history's step after a successful write: the change is committed (with
// the findings of the content, when they may be kept), and a history that
// cannot be kept is said once.
void record(HistoryRecorder &history, const Request &request, const ConfigCheck::Report &report, bool keepable,
            Outcome *outcome)
{
    git_oid blob;
    if (history.record() && keepable && history.recordedBlob(&blob))
        DataWriteReports::save(request.history, request.path, blob, request.kind, checkOptions(request), report);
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
    // write does not read it, nor does one whose file still holds the content
    // whose findings were kept beside the history.
    ConfigCheck::Report old;
    if (!report.findings.isEmpty()
        && !DataWriteReports::load(request.history, request.path, request.kind, checkOptions(request), &old))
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
        record(history, request, report, DataWriteReports::keepable(content), &outcome);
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
    bool keepable = false;
    const Producer checked = [&](ByteSink &sink) {
        if (judged) {
            produce(sink);
            return;
        }
        checker.emplace(request.kind, options);
        CheckingSink tee(sink, *checker);
        produce(tee);
        tee.finish();
        keepable = tee.keepable();
    };
    Outcome outcome;
    ConfigCheck::Report report;
    // The history notes the file as found once the check let the content
    // through and before the file changes: a refused write leaves no trace.
    // It takes the new content from the file the text layer wrote (streamed
    // content is never whole in memory), beside the rest of the write.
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
        if (request.describe) {
            Request described = request;
            request.describe(&described);
            history.emplace(historyWrite(described));
        } else {
            history.emplace(historyWrite(request));
        }
        return true;
    };
    const TextFile::Written store = [&history](int fd, qint64 size) {
        if (history)
            history->storeFile(fd, size);
    };
    QString reason;
    outcome.written = TextFile::writeAll(request.path, checked, &reason, judge, store);
    if (!outcome.written) {
        outcome.reason = reason;
        return outcome;
    }
    written(request, report);
    if (history)
        record(*history, request, report, keepable, &outcome);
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
