#include "history/HistoryPack.h"

#include "history/GitHandle.h"
#include "history/NoteFile.h"
#include "history/Compaction.h"
#include "history/HistoryRepo.h"
#include "history/StoredBlob.h"

#include <git2/sys/odb_backend.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace HistoryPack {

namespace {

// A pack lock or a temporary object file this old was left by a program that died.
constexpr qint64 kStaleSeconds = 3600;
// Versions of a file larger than this stay loose, each compressed whole:
// finding the deltas between large versions costs far more than the write of
// the file itself (about 5 ms a megabyte, for each of up to ten candidates).
constexpr size_t kDeltaLimit = 512 * 1024;

QString loosePath(const HistoryRepo &repo, const git_oid &id)
{
    const QByteArray hex = Git::toHex(id);
    return repo.objectsFolder() + QLatin1Char('/') + QLatin1String(hex.left(2)) + QLatin1Char('/')
        + QLatin1String(hex.mid(2));
}

bool isLoose(const HistoryRepo &repo, const git_oid &id)
{
    return QFile::exists(loosePath(repo, id));
}

QString markerPath(const HistoryRepo &repo)
{
    return repo.path() + QStringLiteral("/vestaro-packed");
}

bool packedTip(const HistoryRepo &repo, git_oid *id)
{
    QFile file(markerPath(repo));
    return file.open(QIODevice::ReadOnly) && Git::fromHex(file.readAll().trimmed(), id);
}

void notePackedTip(const HistoryRepo &repo, const git_oid &id)
{
    NoteFile::replace(markerPath(repo), Git::toHex(id) + '\n');
}

// One packer at a time per repository; a lock left by a dead program expires.
class PackLock
{
public:
    explicit PackLock(const HistoryRepo &repo)
        : m_path(QFile::encodeName(repo.path() + QStringLiteral("/vestaro-pack.lock")))
    {
        m_fd = ::open(m_path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (m_fd < 0 && QFileInfo(QFile::decodeName(m_path)).lastModified().secsTo(QDateTime::currentDateTime()) > kStaleSeconds) {
            ::unlink(m_path.constData());
            m_fd = ::open(m_path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        }
    }
    ~PackLock()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_path.constData());
        }
    }
    bool held() const { return m_fd >= 0; }

private:
    QByteArray m_path;
    int m_fd = -1;
};

// Removes the loose objects the new pack holds, and temporary object files
// that a dead program left.
void removePacked(const HistoryRepo &repo, const QString &indexFile)
{
    git_odb_backend *backend = nullptr;
    if (git_odb_backend_one_pack(&backend, QFile::encodeName(indexFile).constData()) < 0)
        return;
    git_odb *raw = nullptr;
    if (git_odb_new(&raw) < 0) {
        backend->free(backend);
        return;
    }
    Git::Odb odb(raw);
    if (git_odb_add_backend(raw, backend, 1) < 0) {
        backend->free(backend);
        return;
    }
    const QDir objects(repo.objectsFolder());
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo &entry : objects.entryInfoList(QDir::Files)) {
        if (entry.fileName().startsWith(QLatin1String("vestaro_tmp_")) && entry.lastModified().secsTo(now) > kStaleSeconds)
            QFile::remove(entry.filePath());
    }
    for (const QString &prefix : objects.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (prefix.size() != 2)
            continue;
        QDir folder(objects.filePath(prefix));
        for (const QString &rest : folder.entryList(QDir::Files)) {
            git_oid id;
            if (Git::fromHex((prefix + rest).toLatin1(), &id) && git_odb_exists(raw, &id))
                folder.remove(rest);
        }
        objects.rmdir(prefix); // only when empty
    }
}

} // namespace

int loosePending(HistoryRepo &repo)
{
    git_oid tip;
    if (!repo.tip(&tip))
        return 0;
    git_oid packed;
    const bool hasPacked = packedTip(repo, &packed);
    git_oid at = tip;
    int count = 0;
    while (count < kChangesPerPack && !(hasPacked && git_oid_equal(&at, &packed))) {
        ++count;
        git_commit *commit = nullptr;
        if (git_commit_lookup(&commit, repo.raw(), &at) < 0)
            break;
        Git::Commit handle(commit);
        if (git_commit_parentcount(commit) == 0)
            break;
        git_oid_cpy(&at, git_commit_parent_id(commit, 0));
    }
    return count;
}

namespace {

// The count of loose changes is noted with the tip it was counted at: the next
// change, made on that tip, counts one more without reading the changes
// before it (a walk reads and verifies up to kChangesPerPack commits). Any
// other tip (another program's change, a pack) is counted by the walk.
QString pendingNotePath(const HistoryRepo &repo)
{
    return repo.path() + QStringLiteral("/vestaro-pending");
}

bool notedPending(const HistoryRepo &repo, git_oid *at, int *count)
{
    QFile file(pendingNotePath(repo));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
    bool ok = false;
    *count = fields.size() == 2 ? fields[1].toInt(&ok) : -1;
    return ok && *count >= 0 && Git::fromHex(fields[0], at);
}

void notePending(const HistoryRepo &repo, const git_oid &at, int count)
{
    NoteFile::replace(pendingNotePath(repo), Git::toHex(at) + ' ' + QByteArray::number(count) + '\n');
}

// loosePending(), from the note when it was made at the tip or its parent.
int pendingNow(HistoryRepo &repo, const git_oid &tip)
{
    git_oid noted;
    int count = 0;
    if (notedPending(repo, &noted, &count)) {
        if (git_oid_equal(&noted, &tip))
            return count;
        git_commit *commit = nullptr;
        if (git_commit_lookup(&commit, repo.raw(), &tip) == 0) {
            Git::Commit handle(commit);
            git_oid packed;
            if (git_commit_parentcount(commit) == 1 && git_oid_equal(git_commit_parent_id(commit, 0), &noted)
                && !(packedTip(repo, &packed) && git_oid_equal(&packed, &tip)))
                return std::min(count + 1, kChangesPerPack);
        }
    }
    return loosePending(repo);
}

} // namespace

void packWhenDue(HistoryRepo &repo)
{
    git_oid tip;
    if (!repo.tip(&tip))
        return;
    const int pending = pendingNow(repo, tip);
    notePending(repo, tip, pending);
    if (pending < kChangesPerPack)
        return;
    QString ignored;
    if (pack(repo, &ignored))
        notePending(repo, tip, loosePending(repo));
}

bool pack(HistoryRepo &repo, QString *error)
{
    PackLock lock(repo);
    if (!lock.held())
        return true; // another program is packing
    // What this program still compresses is left to it; the rest is done here.
    Compaction::wait();
    git_oid tip;
    if (!repo.tip(&tip, error))
        return error->isEmpty();
    git_packbuilder *rawBuilder = nullptr;
    if (git_packbuilder_new(&rawBuilder, repo.raw()) < 0) {
        *error = Git::lastError();
        return false;
    }
    Git::PackBuilder builder(rawBuilder);
    git_odb *rawOdb = nullptr;
    if (git_repository_odb(&rawOdb, repo.raw()) < 0) {
        *error = Git::lastError();
        return false;
    }
    Git::Odb odb(rawOdb);
    // Each change since the last pack: its commit, its tree and the loose
    // blobs small enough for deltas.
    git_oid packed;
    const bool hasPacked = packedTip(repo, &packed);
    git_oid at = tip;
    for (;;) {
        if (hasPacked && git_oid_equal(&at, &packed))
            break;
        git_commit *commit = nullptr;
        if (git_commit_lookup(&commit, repo.raw(), &at) < 0) {
            *error = Git::lastError();
            return false;
        }
        Git::Commit handle(commit);
        git_tree *tree = nullptr;
        if (git_packbuilder_insert(rawBuilder, &at, nullptr) < 0
            || git_packbuilder_insert(rawBuilder, git_commit_tree_id(commit), nullptr) < 0
            || git_commit_tree(&tree, commit) < 0) {
            *error = Git::lastError();
            return false;
        }
        Git::Tree treeHandle(tree);
        for (size_t i = 0; i < git_tree_entrycount(tree); ++i) {
            const git_tree_entry *entry = git_tree_entry_byindex(tree, i);
            size_t size = 0;
            git_object_t type = GIT_OBJECT_INVALID;
            if (!isLoose(repo, *git_tree_entry_id(entry))
                || git_odb_read_header(&size, &type, rawOdb, git_tree_entry_id(entry)) < 0)
                continue;
            if (size > kDeltaLimit) {
                // Recorded uncompressed (quick to write): compressed now, still loose.
                const QString object = loosePath(repo, *git_tree_entry_id(entry));
                QString ignored;
                if (StoredBlob::isStored(object))
                    StoredBlob::compress(object, &ignored);
                continue;
            }
            if (git_packbuilder_insert(rawBuilder, git_tree_entry_id(entry), git_tree_entry_name(entry)) < 0) {
                *error = Git::lastError();
                return false;
            }
        }
        if (git_commit_parentcount(commit) == 0)
            break;
        git_oid_cpy(&at, git_commit_parent_id(commit, 0));
    }
    if (git_packbuilder_object_count(rawBuilder) == 0) {
        notePackedTip(repo, tip);
        return true;
    }
    const QString packFolder = repo.objectsFolder() + QStringLiteral("/pack");
    if (git_packbuilder_write(rawBuilder, QFile::encodeName(packFolder).constData(), 0, nullptr, nullptr) < 0) {
        *error = Git::lastError();
        return false;
    }
    const QString index = packFolder + QStringLiteral("/pack-") + QString::fromLatin1(git_packbuilder_name(rawBuilder))
        + QStringLiteral(".idx");
    removePacked(repo, index);
    notePackedTip(repo, tip);
    return true;
}

} // namespace HistoryPack
