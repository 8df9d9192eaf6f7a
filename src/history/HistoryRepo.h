#pragma once

#include "history/GitHandle.h"

#include <QByteArray>
#include <QString>

#include <memory>

// One exchange's history: a bare git repository whose branch "main" holds a
// commit per change. Each commit's tree has every data file of the exchange
// under its own name ("sip.conf", "extensions.conf") as it was after that
// change, so `git show` and `git log -p FILE` read it as any repository.
class HistoryRepo
{
public:
    static const char *const kBranch; // "refs/heads/main"

    // Opens the repository at path; with create, makes it (and the folders
    // above it) first when it is missing, noting source in it.
    static std::unique_ptr<HistoryRepo> open(const QString &path, bool create, const QString &source,
                                             QString *error);

    QString path() const { return m_path; }
    QString objectsFolder() const { return m_path + QStringLiteral("/objects"); }
    git_repository *raw() const { return m_repo.get(); }

    // The newest change; false when there is none yet (or, with *error set,
    // when the branch cannot be read).
    bool tip(git_oid *id, QString *error = nullptr) const;
    // The blob of fileName in a change; false when it does not hold that file.
    bool blobOf(const git_oid &commit, const QString &fileName, git_oid *blob, QString *error = nullptr) const;
    bool blobBytes(const git_oid &blob, QByteArray *bytes, QString *error) const;

    struct Person {
        QString name;
        QString email;
        qint64 time = 0; // seconds since the epoch
        int offsetMinutes = 0;
    };
    struct NewChange {
        QString fileName;
        git_oid blob{};
        QByteArray message;
        Person author;
        Person committer;
    };
    // Adds a change on top of the newest one: the newest tree with fileName's
    // blob set. When another program adds one at the same moment, the branch
    // lock or the changed tip is noticed and the change is made again on top
    // of that one, so neither is lost.
    // *parent is the change it was made on, when there was one.
    bool commit(const NewChange &change, git_oid *id, QString *error, git_oid *parent = nullptr,
                bool *hasParent = nullptr);

private:
    HistoryRepo(Git::Repository repo, QString path);
    int tryCommit(const NewChange &change, git_oid *id, git_oid *parent, bool *hasParent);
    void clearStaleLock();

    Git::Repository m_repo;
    QString m_path;
};
