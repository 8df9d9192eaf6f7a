#include "peers/BaseCache.h"

#include "app/TextFile.h"

#include <QFile>


#include <sys/stat.h>
#include <time.h>

namespace PeerBase {

namespace {

using Identity = BaseCache::Identity;

constexpr qint64 kNsPerSecond = 1000000000;

Identity identityOf(const QString &path)
{
    Identity id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return id;
    id.valid = true;
    id.device = quint64(st.st_dev);
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.mtimeNs = qint64(st.st_mtim.tv_sec) * kNsPerSecond + st.st_mtim.tv_nsec;
    id.ctimeNs = qint64(st.st_ctim.tv_sec) * kNsPerSecond + st.st_ctim.tv_nsec;
    return id;
}

qint64 nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return qint64(t.tv_sec) * kNsPerSecond + t.tv_nsec;
}

} // namespace

LoadedBasePtr BaseCache::read(const QString &path, SipDriver driver, QString *error)
{
    // A read hook stands in for the file system, whose times say nothing then.
    if (!TextFile::hasReadHook() && path == m_path && m_identity == identityOf(path) && m_loaded) {
        if (m_loaded->base.driver() != driver) {
            // The same bytes read as the other driver's file.
            auto loaded = std::make_shared<LoadedBase>();
            loaded->base = NumberBase(m_loaded->base.parsed(), driver);
            loaded->encoding = m_loaded->encoding;
            m_loaded = std::move(loaded);
        }
        return m_loaded;
    }
    return readFromDisk(path, driver, error);
}

LoadedBasePtr BaseCache::readFromDisk(const QString &path, SipDriver driver, QString *error)
{
    clear();
    ++m_diskReads;
    const qint64 start = nowNs();
    const Identity before = identityOf(path);
    auto fresh = std::make_shared<LoadedBase>();
    ParsedBase parsed;
    if (!ParsedBase::read(path, &parsed, &fresh->encoding, error))
        return {};
    fresh->base = NumberBase(std::move(parsed), driver);
    LoadedBasePtr loaded = std::move(fresh);
    if (TextFile::hasReadHook())
        return loaded;
    const Identity after = identityOf(path);
    // Kept only when the file did not change while it was read, and its
    // content is old enough for a later write to show in its times.
    m_path = path;
    m_loaded = loaded;
    if (before == after && after.mtimeNs + kNsPerSecond <= start)
        m_identity = after;
    return loaded;
}

bool BaseCache::write(const DataWrite::Request &request, const NumberBase &base, const LineEdits &edits,
                      QString *error, DataWrite::Outcome *said)
{
    const QString &path = request.path;
    // What is written is kept as the file's content, its index carried over
    // from the base it was made from where it can be: showing or listing it
    // follows.
    auto loaded = std::make_shared<LoadedBase>();
    loaded->base = NumberBase(base.parsed().afterEdits(edits), base.driver());
    const QByteArrayView bytes = loaded->base.data();
    const QByteArrayView previous = base.data();
    // The content is whole in memory already: the check, the file and the
    // history read it where it is, with no copy of their own.
    const DataWrite::Outcome outcome =
        DataWrite::commit(request, QByteArray::fromRawData(bytes.data(), bytes.size()), &previous);
    if (said)
        *said = outcome;
    if (!outcome.written) {
        if (error)
            *error = outcome.reason;
        // The text layer leaves the old content or restores it; either way the
        // file's times tell whether the kept base still stands.
        return false;
    }
    loaded->encoding = DisplayText::detect(bytes);
    clear();
    m_path = path;
    m_identity = identityOf(path);
    m_loaded = std::move(loaded);
    return true;
}

void BaseCache::clear()
{
    m_path.clear();
    m_identity = {};
    m_loaded.reset();
}

} // namespace PeerBase
