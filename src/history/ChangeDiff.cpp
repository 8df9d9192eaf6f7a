/*
 * Reads one recorded change out of the history repository and compares file versions through
 * libgit2. load finds the commit by its full id and takes its metadata from the author signature
 * and the parsed message. It then picks the file whose blob differs from the first parent's tree
 * and reads that file's bytes on both sides. unifiedDiff and hunks diff any two byte buffers with
 * the shared options: the first returns patch text, the second returns line ranges.
 */
#include "history/ChangeDiff.h"

#include "history/GitHandle.h"
#include "history/HistoryRepo.h"

namespace ChangeDiff {

namespace {

// Both diffs share these options. context is the number of unchanged lines shown around each
// change, and hunks passes 0. With interhunk_lines at 0, neighbouring hunks are joined only where
// their context lines meet.
git_diff_options diffOptions(int context)
{
    git_diff_options options;
    git_diff_options_init(&options, GIT_DIFF_OPTIONS_VERSION);
    // Windows-1251 comments, stray control bytes: a data file is always text.
    options.flags = GIT_DIFF_FORCE_TEXT;
    options.context_lines = quint32(context);
    options.interhunk_lines = 0;
    return options;
}

// The entry of tree whose id differs from the same name in parent (or is not
// there): the file a change wrote. preferred is taken when it is one of them.
QString changedFile(git_tree *tree, git_tree *parent, const QString &preferred)
{
    // Only names present in tree are checked, so a file deleted by the change is never picked.
    // Example: tree {a, b}, a parent with the same a and a different b, and preferred "c" give b.
    // If nothing changed, "c" is returned as it is.
    QString first;
    for (size_t i = 0; i < git_tree_entrycount(tree); ++i) {
        const git_tree_entry *entry = git_tree_entry_byindex(tree, i);
        const char *name = git_tree_entry_name(entry);
        const git_tree_entry *old = parent ? git_tree_entry_byname(parent, name) : nullptr;
        if (old && git_oid_equal(git_tree_entry_id(old), git_tree_entry_id(entry)))
            continue;
        const QString fileName = QString::fromUtf8(name);
        if (fileName == preferred)
            return fileName;
        if (first.isEmpty())
            first = fileName;
    }
    return first.isEmpty() ? preferred : first;
}

} // namespace

bool load(const HistoryRepo &repo, const QByteArray &id, Change *change, QString *error)
{
    git_oid oid;
    git_commit *rawCommit = nullptr;
    if (!Git::fromHex(id, &oid) || git_commit_lookup(&rawCommit, repo.raw(), &oid) < 0) {
        *error = QStringLiteral("изменение %1 не найдено в истории").arg(QString::fromLatin1(id));
        return false;
    }
    Git::Commit commit(rawCommit);
    const ChangeMessage::Fields fields = ChangeMessage::parse(git_commit_message_raw(rawCommit));
    const git_signature *author = git_commit_author(rawCommit);
    change->entry.id = Git::toHex(oid);
    // time and offsetMinutes are the author's, as libgit2 keeps them: seconds, and the zone offset
    // in minutes.
    change->entry.time = author->when.time;
    change->entry.offsetMinutes = author->when.offset;
    change->entry.author = QString::fromUtf8(author->email);
    change->entry.operation = fields.operation;
    change->entry.origin = fields.origin;
    change->numbers = fields.numbers;

    git_tree *rawTree = nullptr;
    if (git_commit_tree(&rawTree, rawCommit) < 0) {
        *error = QStringLiteral("история повреждена (%1)").arg(Git::lastError());
        return false;
    }
    Git::Tree tree(rawTree);
    Git::Commit parent;
    Git::Tree parentTree;
    // Only the first parent is compared. A commit without parents leaves parent and parentTree
    // empty, so every file of its tree counts as changed.
    if (git_commit_parentcount(rawCommit) > 0) {
        git_commit *rawParent = nullptr;
        if (git_commit_parent(&rawParent, rawCommit, 0) < 0) {
            *error = QStringLiteral("история повреждена (%1)").arg(Git::lastError());
            return false;
        }
        parent.reset(rawParent);
        git_tree *rawParentTree = nullptr;
        if (git_commit_tree(&rawParentTree, rawParent) < 0) {
            *error = QStringLiteral("история повреждена (%1)").arg(Git::lastError());
            return false;
        }
        parentTree.reset(rawParentTree);
    }
    change->entry.fileName = changedFile(rawTree, parentTree.get(), fields.fileName);
    git_oid blob;
    // If blobOf or blobBytes returns false and error is still empty, the failure is reported as
    // the file missing from the change.
    if (!repo.blobOf(oid, change->entry.fileName, &blob, error) || !repo.blobBytes(blob, &change->after, error)) {
        if (error->isEmpty())
            *error = QStringLiteral("в изменении нет файла %1").arg(change->entry.fileName);
        return false;
    }
    change->hadBefore = false;
    change->before.clear();
    if (parent) {
        git_oid parentBlob;
        // A false with no error is taken as the file being absent from the parent: hadBefore stays
        // false and before stays empty. A false that fills error is a failure, and the check below
        // catches it.
        change->hadBefore = repo.blobOf(*git_commit_id(parent.get()), change->entry.fileName, &parentBlob, error);
        if (change->hadBefore && !repo.blobBytes(parentBlob, &change->before, error))
            return false;
        if (!error->isEmpty())
            return false;
    }
    return true;
}

QByteArray unifiedDiff(const QByteArray &before, const QByteArray &after, const QString &fileName, int context)
{
    Git::ensureStarted();
    const git_diff_options options = diffOptions(context);
    const QByteArray name = fileName.toUtf8();
    git_patch *raw = nullptr;
    // Both sides carry the same name, which gives the a/NAME and b/NAME headers. A libgit2 failure
    // and identical buffers both return an empty array, so a caller cannot tell them apart.
    if (git_patch_from_buffers(&raw, before.constData(), size_t(before.size()), name.constData(), after.constData(),
                               size_t(after.size()), name.constData(), &options)
        < 0)
        return {};
    Git::Patch patch(raw);
    if (git_patch_num_hunks(raw) == 0)
        return {};
    // The text libgit2 writes is copied into the QByteArray, and the buffer is then disposed.
    git_buf buf = GIT_BUF_INIT;
    if (git_patch_to_buf(&buf, raw) < 0)
        return {};
    QByteArray text(buf.ptr, qsizetype(buf.size));
    git_buf_dispose(&buf);
    return text;
}

bool hunks(const QByteArray &oldBytes, const QByteArray &newBytes, QList<Hunk> *out, QString *error)
{
    Git::ensureStarted();
    // out is cleared first, so hunks never pile up across calls.
    out->clear();
    const git_diff_options options = diffOptions(0);
    auto onHunk = [](const git_diff_delta *, const git_diff_hunk *hunk, void *payload) -> int {
        Hunk h;
        h.oldCount = hunk->old_lines;
        h.newCount = hunk->new_lines;
        // An empty side names the line after which the other one's lines go.
        h.oldStart = hunk->old_lines ? hunk->old_start - 1 : hunk->old_start;
        h.newStart = hunk->new_lines ? hunk->new_start - 1 : hunk->new_start;
        static_cast<QList<Hunk> *>(payload)->append(h);
        return 0;
    };
    // Only the hunk callback is passed, and out travels as its payload. The file, binary and line
    // callbacks are null.
    if (git_diff_buffers(oldBytes.constData(), size_t(oldBytes.size()), nullptr, newBytes.constData(),
                         size_t(newBytes.size()), nullptr, &options, nullptr, nullptr, onHunk, nullptr, out)
        < 0) {
        *error = QStringLiteral("не удается сравнить версии файла (%1)").arg(Git::lastError());
        return false;
    }
    return true;
}

} // namespace ChangeDiff
