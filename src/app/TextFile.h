#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// The one place where data files are read and written. Content stays bytes from
// reading to writing; nothing here decodes, trims or converts a character set.
namespace TextFile {

// True for an existing regular file; a directory of that name does not count.
bool isExistingFile(const QString &path);

// Reads the whole file. On failure returns false and puts a readable reason in *error.
bool readAll(const QString &path, QByteArray *data, QString *error = nullptr);

// Splits at LF, CR LF and a lone CR. A final line without a line end is kept;
// a line end at the very end of the data does not start another (empty) line.
QList<QByteArray> splitLines(const QByteArray &data);

bool readLines(const QString &path, QList<QByteArray> *lines, QString *error = nullptr);

// Every line followed by CR LF, the last one too.
QByteArray joinCrLf(const QList<QByteArray> &lines);

// Replaces the file atomically (QSaveFile): either the new content is there in
// full or the old file is untouched.
bool writeAll(const QString &path, const QByteArray &data, QString *error = nullptr);
bool writeLines(const QString &path, const QList<QByteArray> &lines, QString *error = nullptr);

// Test seam: when set, readAll asks the hook instead of the file system.
using ReadHook = std::function<bool(const QString &path, QByteArray *data, QString *error)>;
void setReadHook(ReadHook hook);

} // namespace TextFile
