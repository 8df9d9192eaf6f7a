/*
 * Keeps a plain-text list of the history's changes beside the repository, one line per commit, so
 * a listing need not open each commit. note appends a line as each change is recorded. list reads
 * the file and follows parent links back from the repository's tip. When the file lacks a line,
 * list builds it from the commit and then rewrites the file in chain order. A Listing keeps the
 * file's bytes and the offsets of its chosen lines, and parses an entry only when asked. resolve
 * turns a typed hex prefix into a full commit id.
 */
#include "history/ChangeLog.h"

#include "history/GitHandle.h"
#include "history/HistoryRepo.h"
#include "history/NoteFile.h"

#include <QFile>
#include <QHash>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ChangeLog {

namespace {

// A line of the list file:
//   ID PARENT TIME OFFSET ORIGIN<TAB>FILE<TAB>AUTHOR<TAB>OPERATION<LF>
// ID and PARENT are 40 hexadecimal digits (PARENT all zeros for the first
// change), ORIGIN is 'w' (window) or 't' (tool).
constexpr qsizetype kIdSize = GIT_OID_HEXSZ;
// 82 characters: the ID, a space, the PARENT and a space, so TIME starts at this offset in every
// line.
constexpr qsizetype kHeadSize = 2 * kIdSize + 2; // up to TIME
// Forty '0' characters. This is the PARENT written for a change without a parent, and the walk in
// listFrom stops when it reaches it.
const QByteArray kNoParent(kIdSize, '0');

QString listPath(const HistoryRepo &repo)
{
    return repo.path() + QStringLiteral("/vestaro-changes");
}

// Tabs and line ends become spaces, so no field can split the line or shift the next tab. Example:
// "a<TAB>b<LF>c" is written as "a b c".
QByteArray flat(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('\t', ' ');
    bytes.replace('\n', ' ');
    bytes.replace('\r', ' ');
    return bytes;
}

QByteArray lineOf(const QByteArray &id, const QByteArray &parent, const Entry &e)
{
    // Numbers are written in decimal. Origin becomes one letter, and any origin other than Tool is
    // written as 'w'.
    return id + ' ' + parent + ' ' + QByteArray::number(e.time) + ' ' + QByteArray::number(e.offsetMinutes) + ' '
        + (e.origin == ChangeMessage::Origin::Tool ? 't' : 'w') + '\t' + flat(e.fileName) + '\t' + flat(e.author)
        + '\t' + flat(e.operation) + '\n';
}

// The fields the list shows, from a commit's message (without taking all of
// it apart: the numbers of a mass change can be many).
void readMessage(const char *message, Entry *entry)
{
    // The message's first line is the operation. Later lines that start with the file or source
    // label give those fields, and a source not equal to the Tool text counts as Window. Every
    // other line, the numbers included, is passed over.
    static const QByteArray fileField = QByteArrayLiteral("Файл: ");
    static const QByteArray originField = QByteArrayLiteral("Источник: ");
    const QByteArrayView all(message, qsizetype(std::strlen(message)));
    qsizetype at = 0;
    bool first = true;
    while (at < all.size()) {
        qsizetype end = all.indexOf('\n', at);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(at, end - at);
        if (first)
            entry->operation = QString::fromUtf8(line).trimmed();
        else if (line.startsWith(fileField))
            entry->fileName = QString::fromUtf8(line.sliced(fileField.size())).trimmed();
        else if (line.startsWith(originField))
            entry->origin = QString::fromUtf8(line.sliced(originField.size())).trimmed()
                    == ChangeMessage::originText(ChangeMessage::Origin::Tool)
                ? ChangeMessage::Origin::Tool
                : ChangeMessage::Origin::Window;
        first = false;
        // On a last line without LF, end is the message length, so at moves past the size and the
        // loop stops.
        at = end + 1;
    }
}

// The list line of a commit, read from the repository; false when it cannot be read.
bool lineFromCommit(const HistoryRepo &repo, const QByteArray &id, QByteArray *line, QString *error)
{
    git_oid oid;
    git_commit *commit = nullptr;
    // Every failure here, a bad hex id included, is reported as damaged history.
    if (!Git::fromHex(id, &oid) || git_commit_lookup(&commit, repo.raw(), &oid) < 0) {
        *error = QStringLiteral("история повреждена (%1)").arg(Git::lastError());
        return false;
    }
    Git::Commit handle(commit);
    Entry entry;
    const git_signature *author = git_commit_author(commit);
    entry.time = author->when.time;
    entry.offsetMinutes = author->when.offset;
    entry.author = QString::fromUtf8(author->email);
    readMessage(git_commit_message_raw(commit), &entry);
    // Only the first parent is linked, which is the same chain that listFrom follows.
    const QByteArray parent = git_commit_parentcount(commit) ? Git::toHex(*git_commit_parent_id(commit, 0)) : kNoParent;
    *line = lineOf(id, parent, entry);
    return true;
}

QByteArrayView idOf(const QByteArray &data, qsizetype line)
{
    return QByteArrayView(data.constData() + line, kIdSize);
}

QByteArrayView parentOf(const QByteArray &data, qsizetype line)
{
    // PARENT starts after the ID and its space, at offset 41 of the line.
    return QByteArrayView(data.constData() + line + kIdSize + 1, kIdSize);
}

QByteArrayView fileOf(const QByteArray &data, qsizetype line)
{
    // FILE is the text between the line's first and second tab.
    const qsizetype tab = data.indexOf('\t', line);
    const qsizetype end = data.indexOf('\t', tab + 1);
    return QByteArrayView(data.constData() + tab + 1, end - tab - 1);
}

// Writes the list file anew, oldest change first; lost to a concurrent note
// at worst, which the next read then takes from its commit.
void rewrite(const HistoryRepo &repo, const QByteArray &data, const std::vector<qsizetype> &newestFirst)
{
    // newestFirst is walked backwards so the file comes out oldest first, each line taken through
    // its LF. Lines that are not on the chain, malformed ones included, are dropped.
    QByteArray out;
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it)
        out += data.mid(*it, data.indexOf('\n', *it) - *it + 1);
    NoteFile::replace(listPath(repo), out);
}

} // namespace

Entry Listing::at(qsizetype i) const
{
    const qsizetype start = m_lines[size_t(i)];
    const qsizetype end = m_data.indexOf('\n', start);
    Entry e;
    e.id = m_data.mid(start, kIdSize);
    // The fixed head is skipped and the rest is split at tabs; the first part holds TIME, OFFSET
    // and ORIGIN separated by spaces. value() returns empty for missing parts, so a missing field
    // reads as 0 or an empty string. Example: the head followed by "1000 180
    // t<TAB>sip.conf<TAB>user<TAB>Edit" gives time 1000, offset 180, Tool and file sip.conf.
    const QList<QByteArray> parts = m_data.mid(start + kHeadSize, end - start - kHeadSize).split('\t');
    const QList<QByteArray> numbers = parts.value(0).split(' ');
    e.time = numbers.value(0).toLongLong();
    e.offsetMinutes = numbers.value(1).toInt();
    e.origin = numbers.value(2) == "t" ? ChangeMessage::Origin::Tool : ChangeMessage::Origin::Window;
    e.fileName = QString::fromUtf8(parts.value(1));
    e.author = QString::fromUtf8(parts.value(2));
    e.operation = QString::fromUtf8(parts.value(3));
    return e;
}

QByteArray Listing::idAt(qsizetype i) const
{
    return m_data.mid(m_lines[size_t(i)], kIdSize);
}

namespace {
bool listFrom(const HistoryRepo &repo, const QString &fileName, int limit, bool useFile, Listing *listing,
              QString *error);
}

bool list(const HistoryRepo &repo, const QString &fileName, int limit, Listing *listing, QString *error)
{
    // A damaged list file is no damaged history: the commits alone then.
    return listFrom(repo, fileName, limit, true, listing, nullptr)
        || listFrom(repo, fileName, limit, false, listing, error);
}

namespace {
bool listFrom(const HistoryRepo &repo, const QString &fileName, int limit, bool useFile, Listing *listing,
              QString *error)
{
    *listing = {};
    git_oid tipId;
    QString tipError;
    // A false tip with an empty error counts as an empty history: the result is true with no
    // entries.
    if (!repo.tip(&tipId, &tipError)) {
        if (error)
            *error = tipError;
        return tipError.isEmpty();
    }
    QByteArray &data = listing->m_data;
    // Without useFile, data stays empty and every line is built from its commit.
    if (QFile file(listPath(repo)); useFile && file.open(QIODevice::ReadOnly))
        data = file.readAll();
    std::vector<qsizetype> lines; // well-formed lines, file order
    lines.reserve(size_t(data.size() / 100 + 1));
    for (qsizetype at = 0; at < data.size();) {
        const qsizetype end = data.indexOf('\n', at);
        if (end < 0)
            break; // a line being written
        // A line counts only when it is longer than the head and holds a tab before its LF.
        if (end - at > kHeadSize && data.indexOf('\t', at) < end)
            lines.push_back(at);
        at = end + 1;
    }

    const QByteArray wanted = fileName.toUtf8();
    std::vector<qsizetype> chain; // every change, newest first
    // expected is the id the next line of the chain must have, starting from the tip. Example:
    // with lines A (zero parent), B (parent A) and C (parent B) and tip C, the loop below takes C,
    // B and A. expected then ends as zeros, so no lookup is needed.
    QByteArray expected = Git::toHex(tipId);
    // Usually the file is the chain itself, newest change last.
    for (auto it = lines.rbegin(); it != lines.rend() && idOf(data, *it) == expected; ++it) {
        chain.push_back(*it);
        expected = parentOf(data, *it).toByteArray();
    }
    bool added = false;
    if (expected != kNoParent) {
        // Otherwise the parent links lead, and commits fill the gaps.
        QHash<QByteArray, qsizetype> byId;
        byId.reserve(qsizetype(lines.size()));
        for (const qsizetype line : lines)
            byId.insert(idOf(data, line).toByteArray(), line);
        while (expected != kNoParent) {
            // Lines are found by id wherever they sit in the file. For a commit without a line,
            // the line is read from the repository and appended to data, and its offset is the old
            // size. Offsets stay valid as data grows. Example: if the file lacks B, C leads to B,
            // B is built from its commit, and B leads to A in the file.
            qsizetype line = byId.value(expected, -1);
            if (line < 0) {
                QByteArray made;
                QString reason;
                if (!lineFromCommit(repo, expected, &made, &reason)) {
                    if (error)
                        *error = reason;
                    return false;
                }
                line = data.size();
                data += made;
                added = true;
            }
            chain.push_back(line);
            expected = parentOf(data, line).toByteArray();
        }
    }
    // The file is rewritten only when lines were built, and it then holds exactly the chain.
    if (added)
        rewrite(repo, data, chain);

    for (const qsizetype line : chain) {
        // The whole chain is built before filtering. An empty fileName keeps every change, and a
        // limit of 0 or less keeps them all.
        if (!wanted.isEmpty() && fileOf(data, line) != wanted)
            continue;
        listing->m_lines.push_back(line);
        if (limit > 0 && listing->size() >= limit)
            break;
    }
    return true;
}
} // namespace

bool list(const HistoryRepo &repo, const QString &fileName, int limit, QList<Entry> *entries, QString *error)
{
    Listing listing;
    // entries is cleared first, so a failure leaves it empty.
    entries->clear();
    if (!list(repo, fileName, limit, &listing, error))
        return false;
    entries->reserve(listing.size());
    for (qsizetype i = 0; i < listing.size(); ++i)
        entries->append(listing.at(i));
    return true;
}

void note(const HistoryRepo &repo, const git_oid &id, const git_oid *parent, const Entry &entry)
{
    // A null parent writes the zero PARENT of a first change.
    const QByteArray line = lineOf(Git::toHex(id), parent ? Git::toHex(*parent) : kNoParent, entry);
    const int fd = ::open(QFile::encodeName(listPath(repo)).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    // A failed open costs only this line: the next list finds the gap in the chain and builds the
    // line from the commit.
    if (fd < 0)
        return;
    // One write: lines of two programs never mix.
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    Q_UNUSED(written);
    ::close(fd);
}

bool resolve(const HistoryRepo &repo, const QString &id, QByteArray *fullId, QString *error)
{
    // Surrounding spaces and uppercase are accepted: " AB12 " becomes "ab12".
    const QByteArray hex = id.trimmed().toLatin1().toLower();
    const bool digits = std::all_of(hex.cbegin(), hex.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    // Between 4 and 40 hex digits are accepted; "abc" is refused for being 3 long, and a
    // 41-character input is refused too.
    if (hex.size() < 4 || hex.size() > kIdSize || !digits) {
        *error = QStringLiteral("«%1» не является номером изменения").arg(id);
        return false;
    }
    git_oid prefix;
    // Only the digits given form the prefix, and the lookup matches on that many digits.
    git_oid_fromstrn(&prefix, hex.constData(), size_t(hex.size()));
    git_commit *commit = nullptr;
    const int rc = git_commit_lookup_prefix(&commit, repo.raw(), &prefix, size_t(hex.size()));
    if (rc == GIT_EAMBIGUOUS) {
        *error = QStringLiteral("изменений, начинающихся с %1, несколько: укажите больше цифр").arg(id);
        return false;
    }
    if (rc < 0) {
        *error = QStringLiteral("изменение %1 не найдено в истории").arg(id);
        return false;
    }
    *fullId = Git::toHex(*git_commit_id(commit));
    // The commit is freed by hand here, after its full id has been copied out.
    git_commit_free(commit);
    return true;
}

QByteArray shortId(const QByteArray &id)
{
    // The first 10 hex digits, or the whole id when it is shorter.
    return id.left(10);
}

} // namespace ChangeLog
