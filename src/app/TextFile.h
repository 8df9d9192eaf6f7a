#pragma once

#include "app/ByteSink.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class ByteBuffer;

// The one place where data files are read and written. Content stays bytes from
// reading to writing; nothing here decodes, trims or converts a character set.
//
// Errors come back as a short Russian reason ("нет доступа", "файл не найден",
// "нет места на диске", "файловая система только для чтения", "это папка", or
// the system's own text for anything else). The window layer puts the reason
// into a sentence with cannotRead/cannotWrite/withReason below, so every box
// about a file names what failed, the file and why.
namespace TextFile {

// True for an existing regular file; a directory of that name does not count.
bool isExistingFile(const QString &path);

// Reads the whole file (through a symlink to its target).
bool readAll(const QString &path, QByteArray *data, QString *error = nullptr);
// The same into a buffer made for a large file (see ByteBuffer). read, when
// given, is called after each piece with the bytes read so far (they stay
// where they are unless the file grew while it was read), for work done on
// each piece while it is fresh in the processor's cache.
using Progress = std::function<void(const char *data, qsizetype size)>;
bool readAll(const QString &path, ByteBuffer *data, QString *error = nullptr, const Progress &read = {});

// Whether the file can be opened for reading (a folder cannot), with the reason.
bool canRead(const QString &path, QString *error = nullptr);

// Reads the file from start to end in pieces of a fixed size, handing each to
// piece, for work that needs no more than a piece at a time: nothing holds the
// whole file.
using Piece = std::function<void(const char *data, qsizetype size)>;
bool readInPieces(const QString &path, const Piece &piece, QString *error = nullptr);

// Splits at LF, CR LF and a lone CR. A final line without a line end is kept;
// a line end at the very end of the data does not start another (empty) line.
QList<QByteArray> splitLines(const QByteArray &data);

bool readLines(const QString &path, QList<QByteArray> *lines, QString *error = nullptr);

// For the small text files a person writes with any editor (number lists,
// templates, the settings files): a leading UTF-8 byte-order mark, which
// Windows editors write, is dropped; a UTF-16 or UTF-32 file is refused with a
// reason that names its encoding ("файл в кодировке UTF-16 LE; ...").
bool dropByteOrderMark(QByteArray *data, QString *error = nullptr);
// The same for bytes held elsewhere: *start is where the text begins (after
// a UTF-8 mark, else 0); false with the reason for a UTF-16 or UTF-32 file.
bool textStart(QByteArrayView data, qsizetype *start, QString *error = nullptr);
// readLines for such a file.
bool readTextLines(const QString &path, QList<QByteArray> *lines, QString *error = nullptr);

// Every line followed by CR LF, the last one too.
QByteArray joinCrLf(const QList<QByteArray> &lines);

// Replaces the file's content and keeps the file itself: its owner, group and
// permission bits stay as they were, and a symlink stays a symlink whose target
// gets the content. Normally the content goes to a new file in the same folder
// that is renamed over the old one, so a failure at any point leaves the old
// file whole. Where a rename cannot keep the file's identity (the folder is not
// writable, the file has other hard links, its owner or group cannot be given
// to the new file) the file is rewritten in place: only after checking that
// the file system has room, with the old bytes kept in memory and written back
// if the write fails (the reason then says whether that worked).
// A file that does not exist yet is created with the usual permissions.
bool writeAll(const QString &path, const QByteArray &data, QString *error = nullptr);

// Whether content may replace the file: asked once the whole content has been
// produced (and, for a new file renamed over the old one, is on disk), before
// the file changes. False refuses the write with the reason in *reason.
using Verdict = std::function<bool(QString *reason)>;
// Handed the new content once it stands whole and synced in a file the write
// holds, after the verdict and before the write is done (before the rename,
// or after the write in place): fd reads it from offset 0, size bytes (-1
// when it cannot be opened for reading). For a reader that wants the whole
// content without a copy of it. It may be called again with the same content
// when the rename fails and the file is rewritten in place.
using Written = std::function<void(int fd, qint64 size)>;
// The same write, the content streamed from a producer through a buffer of a
// fixed size instead of held whole. The producer may be called twice: a write
// in place measures the content before writing it.
bool writeAll(const QString &path, const Producer &produce, QString *error = nullptr, const Verdict &verdict = {},
              const Written &written = {});
bool writeLines(const QString &path, const QList<QByteArray> &lines, QString *error = nullptr);

// The reason for a system error number, as above. writing: a missing path then
// means a missing folder ("папка не найдена"), since the file itself may be new.
QString reasonFor(int errorNumber, bool writing = false);

// "Не удается прочитать файл NAME: reason" and "Не удается записать файл NAME: reason".
QString cannotRead(const QString &fileName, const QString &reason);
QString cannotWrite(const QString &fileName, const QString &reason);
// For the program's fixed texts that already end in the file name
// ("Не удается открыть файл: sip.conf"): the text, ": " and the reason;
// the text alone when there is no reason.
QString withReason(const QString &text, const QString &reason);

// Test seam: when set, readAll asks the hook instead of the file system.
using ReadHook = std::function<bool(const QString &path, QByteArray *data, QString *error)>;
void setReadHook(ReadHook hook);
bool hasReadHook();

} // namespace TextFile
