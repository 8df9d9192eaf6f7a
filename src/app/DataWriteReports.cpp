/*
 * Keeps a small binary file of the check's findings for each data file, beside the history
 * repository of the file's exchange, and reads it back only while it still applies. save writes a
 * header (format mark, the recorded blob's hex id, a fingerprint of the program version, kind and
 * options) and then each finding's severity, file and key. load reads the same fields in the same
 * order. It accepts the result only when SeenFile shows the file on disk unchanged, the header
 * matches, and the stream ends right after the last finding. Otherwise it returns false and the
 * caller checks the content again.
 */
#include "app/DataWriteReports.h"

#include "history/GitHandle.h"
#include "history/NoteFile.h"
#include "history/SeenFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace DataWriteReports {

namespace {

constexpr quint32 kMagic = 0x76727031; // the format of the file; a new one is not read as an old one

QString repositoryOf(const HistoryPlace::Place &place, const QString &path)
{
    // A null place means the repository is found from the file's own location.
    return HistoryPlace::repositoryPath(place.isNull() ? HistoryPlace::placeOfFile(path) : place);
}

QString reportPath(const QString &repository, const QString &path)
{
    // Only the file name enters the path, so within one repository the report is named by the data
    // file's name alone.
    return repository + QStringLiteral("/vestaro-reports/") + QFileInfo(path).fileName();
}

// The program's version, the kind of file and every option that changes what
// the check finds.
QByteArray fingerprint(ConfigCheck::Kind kind, const ConfigCheck::Options &options)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Numbers are hashed as their eight raw bytes in the machine's byte order.
    auto addNumber = [&hash](qint64 n) { hash.addData(QByteArrayView(reinterpret_cast<const char *>(&n), sizeof n)); };
    // Each byte string is preceded by its length, so neighbouring fields cannot run together: "ab"
    // then "c" hashes differently from "a" then "bc".
    auto addBytes = [&](QByteArrayView bytes) {
        addNumber(bytes.size());
        hash.addData(bytes);
    };
    addBytes(VESTARO_VERSION);
    addNumber(qint64(kind));
    addNumber(qint64(options.includes));
    addBytes(options.folder.toUtf8());
    // The presence flag is hashed, so no dialplan and a dialplan with no names give different
    // fingerprints.
    addNumber(options.dialplan.has_value());
    if (options.dialplan) {
        addNumber(options.dialplan->complete);
        // The names are sorted so that the fingerprint does not depend on the order in which the
        // container yields them.
        QList<QByteArray> names(options.dialplan->names.cbegin(), options.dialplan->names.cend());
        std::sort(names.begin(), names.end());
        for (const QByteArray &name : std::as_const(names))
            addBytes(name);
    }
    return hash.result();
}

} // namespace

bool keepable(QByteArrayView content)
{
    return !std::memchr(content.data(), '#', size_t(content.size()));
}

bool load(const HistoryPlace::Place &place, const QString &path, ConfigCheck::Kind kind,
          const ConfigCheck::Options &options, ConfigCheck::Report *report)
{
    const QString repository = repositoryOf(place, path);
    const QString fileName = QFileInfo(path).fileName();
    SeenFile::Identity seen;
    git_oid blob;
    // The identity recorded with the blob must still match the file now on disk. Any change to the
    // file makes the kept findings stale.
    if (!SeenFile::load(repository, fileName, &seen, &blob) || !(seen == SeenFile::identityOf(path)))
        return false;
    QFile file(reportPath(repository, path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    QByteArray blobHex;
    QByteArray print;
    // Starts negative, so a header that fails to read is refused by the count check as well.
    qint32 count = -1;
    in >> magic >> blobHex >> print >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || blobHex != Git::toHex(blob)
        || print != fingerprint(kind, options) || count < 0)
        return false;
    ConfigCheck::Report kept;
    kept.findings.reserve(count);
    // Stops early on a stream error; the status test after the loop then rejects the whole report.
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        ConfigCheck::Finding f;
        qint8 severity = 0;
        in >> severity >> f.file >> f.key;
        f.severity = ConfigCheck::Severity(severity);
        kept.findings.append(std::move(f));
    }
    // Leftover bytes mean the file is not what save wrote for this count, so it is not trusted.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    *report = std::move(kept);
    return true;
}

void save(const HistoryPlace::Place &place, const QString &path, const git_oid &blob, ConfigCheck::Kind kind,
          const ConfigCheck::Options &options, const ConfigCheck::Report &report)
{
    const QString target = reportPath(repositoryOf(place, path), path);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // A file lost in a crash costs one check.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        // This order must match the order load reads, and both sides fix the same stream version.
        out << kMagic << Git::toHex(blob) << fingerprint(kind, options) << qint32(report.findings.size());
        for (const ConfigCheck::Finding &f : report.findings)
            out << qint8(f.severity) << f.file << f.key;
    }
    NoteFile::replace(target, bytes);
}

} // namespace DataWriteReports
