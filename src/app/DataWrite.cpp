#include "app/DataWrite.h"

#include "app/TextFile.h"
#include "history/HistoryRecorder.h"

#include <QMutex>

#include <atomic>

namespace DataWrite {

namespace {

std::atomic<Origin> g_origin{Origin::Window};

QMutex g_listenerMutex;
std::function<void(const QString &)> g_listener;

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

Outcome commit(const Request &request, const QByteArray &content)
{
    Outcome outcome;
    // The history notes the file as found, and stores the new bytes on the
    // second core while the file is written.
    HistoryRecorder history(historyWrite(request));
    history.storeContent(content);
    outcome.written = TextFile::writeAll(request.path, content, &outcome.reason);
    if (outcome.written)
        record(history, &outcome);
    return outcome;
}

Outcome commit(const Request &request, const Producer &produce, const std::function<bool(QString *)> &verdict)
{
    Outcome outcome;
    HistoryRecorder history(historyWrite(request));
    outcome.written = TextFile::writeAll(request.path, produce, &outcome.reason, verdict);
    if (outcome.written) {
        // Streamed content is never whole in memory: the history takes the
        // new bytes from the file just written (still in the page cache).
        history.storeWrittenFile();
        record(history, &outcome);
    }
    return outcome;
}

} // namespace DataWrite
