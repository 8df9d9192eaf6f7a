#include "history/HistoryRepo.h"

#include "app/TextFile.h"
#include "history/HistoryPlace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <git2/sys/commit.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

const char *const HistoryRepo::kBranch = "refs/heads/main";

namespace {

// How long adding a change keeps trying while other programs add theirs. A
// count of attempts alone gave up too soon on a loaded machine, where the other
// writer holds the branch through its own slow sync.
constexpr qint64 kCommitWaitMs = 10000;
// A branch lock older than this was left by a program that died while holding it.
constexpr qint64 kStaleLockSeconds = 30;

QString failure(const QString &what)
{
    return QStringLiteral("%1 (%2)").arg(what, Git::lastError());
}

bool makeFolders(const QString &path, QString *error)
{
    QByteArray built;
    for (const QByteArray &part : QFile::encodeName(path).split('/')) {
        built += part;
        if (!part.isEmpty() && ::mkdir(built.constData(), 0777) != 0 && errno != EEXIST) {
            *error = QStringLiteral("папка %1: %2").arg(QFile::decodeName(built), TextFile::reasonFor(errno, true));
            return false;
        }
        built += '/';
    }
    return true;
}

Git::Signature signature(const HistoryRepo::Person &person)
{
    git_signature *sig = nullptr;
    if (git_signature_new(&sig, person.name.toUtf8().constData(), person.email.toUtf8().constData(), person.time,
                          person.offsetMinutes)
        < 0)
        return {};
    return Git::Signature(sig);
}

// The tree of a loose commit, read only as far as its first line ("tree
// <id>"): a mass change's commit lists every number it touched, hundreds of
// kilobytes to inflate and hash when read whole, and a write needs no more of
// its parent. False when that does not work out (a packed commit, another
// start): the caller then reads the commit whole.
bool looseCommitTree(git_repository *repo, const git_oid &commitId, git_tree **tree)
{
    git_odb *odb = nullptr;
    if (git_repository_odb(&odb, repo) < 0) {
        git_error_clear();
        return false;
    }
    git_odb_stream *stream = nullptr;
    size_t length = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    git_oid treeId;
    bool found = false;
    if (git_odb_open_rstream(&stream, &length, &type, odb, &commitId) == 0) {
        char head[5 + GIT_OID_HEXSZ + 1];
        size_t got = 0;
        while (got < sizeof head) {
            const int n = git_odb_stream_read(stream, head + got, sizeof head - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        found = type == GIT_OBJECT_COMMIT && got == sizeof head && std::memcmp(head, "tree ", 5) == 0
            && head[sizeof head - 1] == '\n' && git_oid_fromstrn(&treeId, head + 5, GIT_OID_HEXSZ) == 0;
        git_odb_stream_free(stream);
    }
    git_odb_free(odb);
    found = found && git_tree_lookup(tree, repo, &treeId) == 0;
    if (!found)
        git_error_clear();
    return found;
}

} // namespace

HistoryRepo::HistoryRepo(Git::Repository repo, QString path)
    : m_repo(std::move(repo))
    , m_path(std::move(path))
{
}

std::unique_ptr<HistoryRepo> HistoryRepo::open(const QString &path, bool create, const QString &source,
                                               QString *error)
{
    Git::ensureStarted();
    const QByteArray native = QFile::encodeName(path);
    git_repository *raw = nullptr;
    if (git_repository_open_bare(&raw, native.constData()) == 0)
        return std::unique_ptr<HistoryRepo>(new HistoryRepo(Git::Repository(raw), path));
    if (!create || QFileInfo::exists(path + QStringLiteral("/HEAD"))) {
        *error = failure(QStringLiteral("не удается открыть историю %1").arg(path));
        return {};
    }
    if (!makeFolders(QFileInfo(path).absolutePath(), error))
        return {};
    // Made whole in a folder of its own and then renamed into place, so that
    // two programs making the history of one exchange at the same time never
    // see each other's half-made repository: the later rename fails and that
    // program opens the one that won.
    QByteArray temp = native + ".new-XXXXXX";
    if (!::mkdtemp(temp.data())) {
        *error = QStringLiteral("не удается создать историю %1: %2").arg(path, TextFile::reasonFor(errno, true));
        return {};
    }
    git_repository_init_options options;
    git_repository_init_options_init(&options, GIT_REPOSITORY_INIT_OPTIONS_VERSION);
    options.flags = GIT_REPOSITORY_INIT_BARE;
    options.initial_head = "main";
    options.description = "Vestaro: history of the exchange's configuration files";
    if (git_repository_init_ext(&raw, temp.constData(), &options) < 0) {
        *error = failure(QStringLiteral("не удается создать историю %1").arg(path));
        QDir(QFile::decodeName(temp)).removeRecursively();
        return {};
    }
    git_repository_free(raw);
    raw = nullptr;
    QFile sourceFile(HistoryPlace::sourceFile(QFile::decodeName(temp)));
    if (!source.isEmpty() && sourceFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        sourceFile.write(source.toUtf8() + '\n');
        sourceFile.close();
    }
    if (::rename(temp.constData(), native.constData()) != 0)
        QDir(QFile::decodeName(temp)).removeRecursively(); // another program made it first
    if (git_repository_open_bare(&raw, native.constData()) < 0) {
        *error = failure(QStringLiteral("не удается открыть историю %1").arg(path));
        return {};
    }
    return std::unique_ptr<HistoryRepo>(new HistoryRepo(Git::Repository(raw), path));
}

bool HistoryRepo::tip(git_oid *id, QString *error) const
{
    const int rc = git_reference_name_to_id(id, m_repo.get(), kBranch);
    if (rc == 0)
        return true;
    if (rc != GIT_ENOTFOUND && error)
        *error = failure(QStringLiteral("не удается прочитать историю"));
    return false;
}

bool HistoryRepo::blobOf(const git_oid &commitId, const QString &fileName, git_oid *blob, QString *error) const
{
    git_tree *tree = nullptr;
    if (!looseCommitTree(m_repo.get(), commitId, &tree)) {
        git_commit *commit = nullptr;
        if (git_commit_lookup(&commit, m_repo.get(), &commitId) < 0) {
            if (error)
                *error = failure(QStringLiteral("изменение %1 не найдено").arg(QString::fromLatin1(Git::toHex(commitId))));
            return false;
        }
        Git::Commit commitHandle(commit);
        if (git_commit_tree(&tree, commit) < 0) {
            if (error)
                *error = failure(QStringLiteral("не удается прочитать изменение"));
            return false;
        }
    }
    Git::Tree treeHandle(tree);
    const git_tree_entry *entry = git_tree_entry_byname(tree, fileName.toUtf8().constData());
    if (!entry || git_tree_entry_type(entry) != GIT_OBJECT_BLOB)
        return false;
    git_oid_cpy(blob, git_tree_entry_id(entry));
    return true;
}

bool HistoryRepo::blobBytes(const git_oid &blobId, QByteArray *bytes, QString *error) const
{
    git_blob *blob = nullptr;
    if (git_blob_lookup(&blob, m_repo.get(), &blobId) < 0) {
        *error = failure(QStringLiteral("содержимое файла не найдено в истории"));
        return false;
    }
    Git::Blob handle(blob);
    *bytes = QByteArray(static_cast<const char *>(git_blob_rawcontent(blob)), qsizetype(git_blob_rawsize(blob)));
    return true;
}

int HistoryRepo::tryCommit(const NewChange &change, git_oid *id, git_oid *parentOut, bool *hasParentOut)
{
    git_repository *repo = m_repo.get();
    git_oid parentId;
    const int found = git_reference_name_to_id(&parentId, repo, kBranch);
    if (found < 0 && found != GIT_ENOTFOUND)
        return found;
    const bool hasParent = found == 0;
    *hasParentOut = hasParent;
    if (hasParent)
        git_oid_cpy(parentOut, &parentId);

    Git::Tree parentTree;
    if (hasParent) {
        git_tree *tree = nullptr;
        if (!looseCommitTree(repo, parentId, &tree)) {
            git_commit *commit = nullptr;
            if (int rc = git_commit_lookup(&commit, repo, &parentId); rc < 0)
                return rc;
            const Git::Commit parent(commit);
            if (int rc = git_commit_tree(&tree, commit); rc < 0)
                return rc;
        }
        parentTree.reset(tree);
    }
    git_treebuilder *builder = nullptr;
    if (int rc = git_treebuilder_new(&builder, repo, parentTree.get()); rc < 0)
        return rc;
    Git::TreeBuilder builderHandle(builder);
    const QByteArray name = change.fileName.toUtf8();
    if (int rc = git_treebuilder_insert(nullptr, builder, name.constData(), &change.blob, GIT_FILEMODE_BLOB); rc < 0)
        return rc;
    git_oid treeId;
    if (int rc = git_treebuilder_write(&treeId, builder); rc < 0)
        return rc;

    const Git::Signature author = signature(change.author);
    const Git::Signature committer = signature(change.committer);
    if (!author || !committer)
        return -1;
    // By ids: the parent is not read whole (see looseCommitTree); the library
    // still makes sure the tree and the parent exist.
    const git_oid *parents[] = {&parentId};
    if (int rc = git_commit_create_from_ids(id, repo, nullptr, author.get(), committer.get(), nullptr,
                                            change.message.constData(), &treeId, hasParent ? 1 : 0, parents);
        rc < 0)
        return rc;
    // The branch moves only from the parent this commit was made on: a
    // program that moved it meanwhile makes this one start over.
    git_reference *ref = nullptr;
    const int rc = git_reference_create_matching(&ref, repo, kBranch, id, hasParent ? 1 : 0,
                                                 hasParent ? &parentId : nullptr, "commit");
    git_reference_free(ref);
    return rc;
}

void HistoryRepo::clearStaleLock()
{
    const QByteArray lock = QFile::encodeName(m_path) + '/' + kBranch + ".lock";
    struct stat st {};
    if (::stat(lock.constData(), &st) != 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - st.st_mtim.tv_sec > kStaleLockSeconds)
        ::unlink(lock.constData());
}

bool HistoryRepo::commit(const NewChange &change, git_oid *id, QString *error, git_oid *parent, bool *hasParent)
{
    git_oid parentId;
    bool withParent = false;
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0;; ++attempt) {
        const int rc = tryCommit(change, id, &parentId, &withParent);
        if (rc == 0) {
            if (parent && withParent)
                git_oid_cpy(parent, &parentId);
            if (hasParent)
                *hasParent = withParent;
            return true;
        }
        if (rc != GIT_EMODIFIED && rc != GIT_ELOCKED && rc != GIT_EEXISTS)
            break;
        if (rc == GIT_ELOCKED)
            clearStaleLock();
        if (waited.elapsed() > kCommitWaitMs)
            break;
        // Each wait a little longer, up to about 16 ms.
        QThread::usleep(1000 + QRandomGenerator::global()->bounded(1000 * (1 + qMin(attempt, 60) / 4)));
    }
    *error = failure(QStringLiteral("не удается записать изменение в историю"));
    return false;
}
