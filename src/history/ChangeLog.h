#pragma once

#include "history/ChangeMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <git2/oid.h>

#include <vector>

class HistoryRepo;

// The list of changes of a history, newest first.
//
// Reading thousands of commits one by one costs far more than reading the
// base itself, so each change is also noted as one line of a list file in the
// repository (vestaro-changes) when it is made. The list is read from that
// file, checked against the commits' parent links from the branch's tip, and
// any change the file lacks (made by another program, or by git itself) is
// read from its commit instead; the file is then written anew.
namespace ChangeLog {

struct Entry {
    QByteArray id; // 40 hexadecimal digits
    qint64 time = 0; // when the change was made, seconds since the epoch
    int offsetMinutes = 0; // the recording machine's offset from UTC then
    QString operation;
    QString author; // "user@host"
    QString fileName;
    ChangeMessage::Origin origin = ChangeMessage::Origin::Window;
};

// The changes of a history, newest first, each read from its line only when asked for.
class Listing
{
public:
    qsizetype size() const { return qsizetype(m_lines.size()); }
    bool isEmpty() const { return m_lines.empty(); }
    Entry at(qsizetype i) const;
    QByteArray idAt(qsizetype i) const;

    // Filled by list(): the lines' bytes, and where each listed line starts.
    QByteArray m_data;
    std::vector<qsizetype> m_lines;
};

// The changes: only those of fileName when it is not empty, at most limit of
// them when limit > 0. An empty history is an empty list.
bool list(const HistoryRepo &repo, const QString &fileName, int limit, Listing *listing, QString *error);
bool list(const HistoryRepo &repo, const QString &fileName, int limit, QList<Entry> *entries, QString *error);

// Notes a change just made on top of parent (null for the first) in the list file.
void note(const HistoryRepo &repo, const git_oid &id, const git_oid *parent, const Entry &entry);

// The change an id names: the whole id or an unambiguous start of it (at
// least 4 digits). False with the reason when none or several match.
bool resolve(const HistoryRepo &repo, const QString &id, QByteArray *fullId, QString *error);

// The id as shown in lists: its first 10 digits.
QByteArray shortId(const QByteArray &id);

} // namespace ChangeLog
