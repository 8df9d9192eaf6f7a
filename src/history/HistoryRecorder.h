#pragma once

#include "history/ChangeMessage.h"
#include "history/HistoryPlace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <git2/oid.h>

#include <memory>

class HistoryRepo;
class LooseBlob;
class StoredBlob;

// Records one write of a data file in its exchange's history, in three steps
// around the write itself:
//
//   HistoryRecorder history(what);  // before: the file as found, if new to the history
//   history.storeContent(bytes);    // the new bytes as a blob (may run on a second thread)
//   ...the write...
//   history.record();               // after a successful write: the change itself
//
// A recorder that is dropped without record() leaves no change behind (the
// blob it stored is unreferenced and harmless). Nothing here ever stops the
// write: each step that fails notes why in problem() and makes the later ones
// do nothing.
class HistoryRecorder
{
public:
    struct Write {
        // The exchange; null for local files, whose folder names it.
        HistoryPlace::Place place;
        QString path;
        QString operation;
        QList<QByteArray> numbers;
        ChangeMessage::Origin origin = ChangeMessage::Origin::Window;
    };

    // Opens (or makes) the history. When the history does not hold the file's
    // present bytes yet, records them first: "Файл до изменений" when it has
    // no version of the file, "Изменено вне программы" when it has another.
    explicit HistoryRecorder(Write write);
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder &) = delete;
    HistoryRecorder &operator=(const HistoryRecorder &) = delete;

    // The new bytes, whole or in pieces (start, then add until size bytes
    // came). Whole bytes of some size are stored uncompressed on other
    // threads while the caller writes the file (see StoredBlob); content must
    // stay unchanged until record() or the recorder's end.
    void storeContent(QByteArrayView content);
    void startContent(qint64 size);
    void addContent(const char *data, qsizetype size);
    // The new bytes as the size bytes a file holds from its start (the data
    // file's new content as the text layer wrote it, see TextFile::Written),
    // read through a buffer of a fixed size: large ones on another thread
    // while the caller goes on. fd < 0: the content could not be read. A
    // second call replaces what the first stored.
    void storeFile(int fd, qint64 size);

    // Commits the change; false when it could not (see problem()).
    bool record();

    // Why the history is not being kept, for the user; empty while it is.
    QString problem() const { return m_problem; }
    // The same, but only the first time in this run for the exchange: the
    // user is told once, not at every write.
    QString problemToTell() const;
    // The id of the change record() made.
    QByteArray changeId() const { return m_changeId; }
    // The blob of the new content, once record() made the change.
    bool recordedBlob(git_oid *blob) const
    {
        if (m_changeId.isEmpty())
            return false;
        *blob = m_blobId;
        return true;
    }

    // Off: no recorder touches any history (for measuring the write alone).
    static void setEnabled(bool enabled);
    static bool isEnabled();

private:
    void noteFoundFile();
    bool commitBlob(const QString &operation, const git_oid &blob, qint64 authorTime, git_oid *id);
    void fail(const QString &reason);
    void finishBlob();

    Write m_write;
    QString m_fileName;
    QString m_problem;
    QByteArray m_changeId;
    std::unique_ptr<HistoryRepo> m_repo;
    std::unique_ptr<LooseBlob> m_blob;
    std::unique_ptr<StoredBlob> m_stored;
    git_oid m_blobId{};
    bool m_blobDone = false;
    QString m_blobError;
    qint64 m_expected = 0;
    qint64 m_added = 0;
};
