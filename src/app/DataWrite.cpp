#include "app/DataWrite.h"

#include "app/TextFile.h"

#include <atomic>

namespace DataWrite {

namespace {
std::atomic<Origin> g_origin{Origin::Window};
}

Origin Request::defaultOrigin()
{
    return g_origin.load(std::memory_order_relaxed);
}

void setDefaultOrigin(Origin origin)
{
    g_origin.store(origin, std::memory_order_relaxed);
}

Outcome commit(const Request &request, const QByteArray &content)
{
    return commit(request, [&content](ByteSink &sink) { sink.put(content.constData(), content.size()); });
}

Outcome commit(const Request &request, const Producer &produce)
{
    Outcome outcome;
    outcome.written = TextFile::writeAll(request.path, produce, &outcome.reason);
    return outcome;
}

} // namespace DataWrite
