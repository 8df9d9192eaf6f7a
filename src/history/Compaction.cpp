#include "history/Compaction.h"

#include "history/StoredBlob.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace Compaction {

namespace {

std::atomic<bool> g_enabled{true};

// One thread for the whole program, started with the first object. At the
// program's end it stops within a block of the object it is compressing
// (which then stays uncompressed).
class Worker
{
public:
    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_work.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    void add(const QString &path)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(path);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        m_work.notify_all();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
    }

private:
    void run()
    {
        // Behind the program's own work and everyone else's.
        ::setpriority(PRIO_PROCESS, pid_t(::gettid()), 10);
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                break;
            const QString path = m_queue.front();
            m_queue.pop_front();
            m_busy = true;
            lock.unlock();
            QString ignored; // a failure leaves the object as it was, for the packing
            if (StoredBlob::isStored(path))
                StoredBlob::compress(path, &ignored, &m_stop);
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
        m_queue.clear();
        m_busy = false;
        m_idle.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_idle;
    std::deque<QString> m_queue;
    bool m_busy = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

Worker &worker()
{
    static Worker w;
    return w;
}

} // namespace

void later(const QString &objectPath)
{
    if (g_enabled.load(std::memory_order_relaxed))
        worker().add(objectPath);
}

void wait()
{
    worker().wait();
}

void setEnabled(bool enabled)
{
    g_enabled.store(enabled, std::memory_order_relaxed);
}

} // namespace Compaction
