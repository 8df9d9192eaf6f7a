/*
 * Records each write of a data file as a commit in its exchange's bare repository. The constructor
 * opens the repository and, through noteFoundFile, first commits the file as the disk holds it
 * when the history does not have those bytes. The new content becomes a blob either through
 * LooseBlob, fed by startContent and addContent, or through StoredBlob from kStoreAsideSize on.
 * record() finishes whichever blob is pending, commits it through commitBlob, notes it in
 * ChangeLog, saves the file's identity and queues compaction and packing. Every failure goes
 * through fail(), which drops the repository so that each later step returns early.
 */
#include "history/HistoryRecorder.h"

#include "app/ByteBuffer.h"

#include "history/ChangeLog.h"
#include "history/Compaction.h"
#include "history/HistoryPack.h"
#include "history/HistoryRepo.h"
#include "history/LooseBlob.h"
#include "history/SeenFile.h"
#include "history/StoredBlob.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One switch for the whole process; relaxed order is enough because it only decides whether a
// recorder starts work.
std::atomic<bool> g_enabled{true};

constexpr qint64 kNsPerSecond = 1000000000;
// From this size on a version is stored uncompressed on other threads (its
// compression waits for the packing); below it the threads cost more than they
// save.
constexpr qsizetype kStoreAsideSize = 256 * 1024;

// The file a loose object has in the objects folder.
QString loosePath(const QString &objectsFolder, const git_oid &id)
{
    const QByteArray hex = Git::toHex(id);
    // Git's loose layout: the first two hex digits name the subfolder and the other 38 the file.
    return objectsFolder + QLatin1Char('/') + QLatin1String(hex.left(2)) + QLatin1Char('/') + QLatin1String(hex.mid(2));
}

// The whole file at path, into a buffer made for a large file (see ByteBuffer).
bool readWhole(const QString &path, ByteBuffer *out)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok)
        out->reserve(qsizetype(st.st_size) + 1);
    while (ok) {
        // The file can grow while it is read, so st_size is only a first guess; whenever fewer
        // than 64 KiB are free the buffer doubles, to at least 128 KiB.
        if (out->capacity() - out->size() < 65536)
            out->reserve(std::max<qsizetype>(out->capacity() * 2, qsizetype(1) << 17));
        const ssize_t n = ::read(fd, out->data() + out->size(), size_t(out->capacity() - out->size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A read of 0 is the end of the file and counts as success; any other error ends the
            // read as a failure.
            ok = n == 0;
            break;
        }
        out->resize(out->size() + n);
    }
    ::close(fd);
    return ok;
}

HistoryRepo::Person person(const QString &name, const HistoryPlace::Author &author, qint64 time)
{
    HistoryRepo::Person p;
    p.name = name;
    p.email = author.user + QLatin1Char('@') + author.host;
    p.time = time;
    // The offset in force at that moment, so a change made in summer keeps its summer offset.
    p.offsetMinutes = QDateTime::fromSecsSinceEpoch(time).offsetFromUtc() / 60;
    return p;
}

} // namespace

void HistoryRecorder::setEnabled(bool enabled)
{
    g_enabled.store(enabled, std::memory_order_relaxed);
}

bool HistoryRecorder::isEnabled()
{
    return g_enabled.load(std::memory_order_relaxed);
}

HistoryRecorder::HistoryRecorder(Write write)
    : m_write(std::move(write))
{
    // m_repo stays null, so every later method returns at once.
    if (!isEnabled())
        return;
    m_fileName = QFileInfo(m_write.path).fileName();
    if (m_write.place.isNull())
        m_write.place = HistoryPlace::placeOfFile(m_write.path);
    QString error;
    m_repo = HistoryRepo::open(HistoryPlace::repositoryPath(m_write.place), true, m_write.place.source, &error);
    if (!m_repo) {
        fail(error);
        return;
    }
    noteFoundFile();
}

HistoryRecorder::~HistoryRecorder() = default;

void HistoryRecorder::storeFile(int fd, qint64 size)
{
    if (!m_repo)
        return;
    m_stored.reset();
    m_blob.reset();
    m_blobDone = false;
    m_blobError.clear();
    if (fd < 0) {
        m_blobError = QStringLiteral("новое содержимое файла не прочитано");
        return;
    }
    // StoredBlob reads the descriptor itself; bytes are read here only below the threshold.
    if (size >= kStoreAsideSize) {
        m_stored = std::make_unique<StoredBlob>(m_repo->objectsFolder(), fd, size);
        return;
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        // pread reads at explicit offsets, so the descriptor's current position does not matter; a
        // 0 before size bytes arrived means the file is shorter than promised.
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_blobError = QStringLiteral("новое содержимое файла не прочитано");
            return;
        }
        got += n;
    }
    startContent(size);
    addContent(bytes.constData(), bytes.size());
}

QString HistoryRecorder::problemToTell() const
{
    static QMutex mutex;
    static QSet<QString> told;
    // The set is static and keyed by source, so across all recorders of this run an exchange's
    // problem is returned once; the mutex guards that shared set.
    if (m_problem.isEmpty())
        return {};
    const QMutexLocker locker(&mutex);
    if (told.contains(m_write.place.source))
        return {};
    told.insert(m_write.place.source);
    return m_problem;
}

void HistoryRecorder::fail(const QString &reason)
{
    // The first reason is kept, because later failures usually follow from it.
    if (m_problem.isEmpty())
        m_problem = reason;
    m_blob.reset();
    m_stored.reset();
    m_repo.reset();
}

void HistoryRecorder::noteFoundFile()
{
    const SeenFile::Identity identity = SeenFile::identityOf(m_write.path);
    if (!identity.valid)
        return; // a new file: its first version is the change itself
    QString error;
    git_oid tip;
    git_oid kept{};
    // No tip and no error means the branch has no change yet.
    const bool hasTip = m_repo->tip(&tip, &error);
    if (!error.isEmpty())
        return fail(error);
    const bool holdsFile = hasTip && m_repo->blobOf(tip, m_fileName, &kept, &error);
    if (!error.isEmpty())
        return fail(error);

    SeenFile::Identity seen;
    git_oid seenBlob;
    // Same identity and same blob as when last saved: the file is taken as unchanged and not read
    // at all.
    if (holdsFile && SeenFile::load(m_repo->path(), m_fileName, &seen, &seenBlob) && seen == identity
        && git_oid_equal(&seenBlob, &kept))
        return;

    // The history cannot tell from the file's identity: the bytes decide,
    // as the disk holds them (not through the text layer's test seam).
    ByteBuffer found;
    if (!readWhole(m_write.path, &found))
        return; // the write will say what is wrong with the file
    git_oid blobId;
    if (found.size() >= kStoreAsideSize) {
        // Hashed and stored at once: a file changed from outside needs both,
        // and an object not placed leaves nothing behind.
        StoredBlob blob(m_repo->objectsFolder(), found.view());
        if (!blob.hash(&blobId))
            return fail(QStringLiteral("SHA-1 недоступен"));
        // Same bytes as the tip, although the identity changed: only the saved identity is
        // refreshed and nothing is committed.
        if (holdsFile && git_oid_equal(&blobId, &kept)) {
            SeenFile::save(m_repo->path(), m_fileName, identity, kept);
            return;
        }
        if (!blob.finish(&blobId, &error))
            return fail(error);
        Compaction::later(loosePath(m_repo->objectsFolder(), blobId));
    } else {
        const QByteArray bytes = found.toByteArray();
        const git_oid foundId = LooseBlob::hashOf(bytes);
        if (holdsFile && git_oid_equal(&foundId, &kept)) {
            SeenFile::save(m_repo->path(), m_fileName, identity, kept);
            return;
        }
        LooseBlob blob(m_repo->objectsFolder(), bytes.size());
        blob.add(bytes);
        if (!blob.finish(&blobId, &error))
            return fail(error);
    }
    const QString operation = holdsFile ? ChangeMessage::outsideOperation() : ChangeMessage::foundOperation();
    // Nanoseconds are truncated to whole seconds: 5500000000 gives 5.
    git_oid id;
    // Dated when the file was last changed: that is when it became so.
    commitBlob(operation, blobId, identity.mtimeNs / kNsPerSecond, &id);
}

void HistoryRecorder::storeContent(QByteArrayView content)
{
    if (!m_repo)
        return;
    // The same threshold as storeFile uses.
    if (content.size() < kStoreAsideSize) {
        startContent(content.size());
        addContent(content.data(), content.size());
        return;
    }
    // On other threads while the caller writes the file.
    m_stored = std::make_unique<StoredBlob>(m_repo->objectsFolder(), content);
}

void HistoryRecorder::startContent(qint64 size)
{
    if (!m_repo)
        return;
    m_blob = std::make_unique<LooseBlob>(m_repo->objectsFolder(), size);
    m_expected = size;
    m_added = 0;
    // An empty content never gets an addContent call, so its blob is finished here.
    if (size == 0)
        finishBlob();
}

void HistoryRecorder::addContent(const char *data, qsizetype size)
{
    if (!m_blob)
        return;
    m_blob->add(data, size);
    m_added += size;
    // The last piece puts the blob in place on the thread that wrote it.
    if (m_added >= m_expected)
        finishBlob();
}

void HistoryRecorder::finishBlob()
{
    QString error;
    // The error text is kept for record() to report.
    m_blobDone = m_blob->finish(&m_blobId, &error);
    m_blobError = error;
    m_blob.reset();
}

bool HistoryRecorder::commitBlob(const QString &operation, const git_oid &blob, qint64 authorTime, git_oid *id)
{
    // Looked up once per process.
    static const HistoryPlace::Author author = HistoryPlace::currentAuthor();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    HistoryRepo::NewChange change;
    change.fileName = m_fileName;
    change.blob = blob;
    change.message = ChangeMessage::compose({operation, m_fileName, m_write.numbers, m_write.origin});
    change.author = person(author.user, author, authorTime);
    change.committer = person(m_write.origin == ChangeMessage::Origin::Tool ? QStringLiteral("vestaro-cli")
                                                                            : QStringLiteral("Vestaro"),
                              author, now);
    QString error;
    git_oid parent;
    bool hasParent = false;
    if (!m_repo->commit(change, id, &error, &parent, &hasParent)) {
        fail(error);
        return false;
    }
    ChangeLog::Entry entry;
    entry.time = change.author.time;
    entry.offsetMinutes = change.author.offsetMinutes;
    // The operation is the message's first line; with no '\n', indexOf gives -1 and left(-1) keeps
    // the whole message.
    entry.operation = QString::fromUtf8(change.message.left(change.message.indexOf('\n')));
    entry.author = change.author.email;
    entry.fileName = m_fileName;
    entry.origin = m_write.origin;
    ChangeLog::note(*m_repo, *id, hasParent ? &parent : nullptr, entry);
    return true;
}

bool HistoryRecorder::record()
{
    if (!m_repo)
        return false;
    // Taken before m_stored is reset; after the commit it decides whether the blob is queued for
    // compaction.
    const bool uncompressed = m_stored != nullptr;
    if (m_stored) {
        QString error;
        m_blobDone = m_stored->finish(&m_blobId, &error);
        m_blobError = error;
        m_stored.reset();
    }
    // A blob that got fewer bytes than announced is finished here; its finish decides whether that
    // counts.
    if (m_blob)
        finishBlob();
    // Also false when no content was stored at all.
    if (!m_blobDone) {
        fail(m_blobError.isEmpty() ? QStringLiteral("новое содержимое файла не передано истории") : m_blobError);
        return false;
    }
    git_oid id;
    if (!commitBlob(m_write.operation, m_blobId, QDateTime::currentSecsSinceEpoch(), &id))
        return false;
    m_changeId = Git::toHex(id);
    // Lets the next recorder's noteFoundFile skip reading the file.
    SeenFile::save(m_repo->path(), m_fileName, SeenFile::identityOf(m_write.path), m_blobId);
    if (uncompressed)
        Compaction::later(loosePath(m_repo->objectsFolder(), m_blobId));
    HistoryPack::packWhenDue(*m_repo);
    return true;
}
