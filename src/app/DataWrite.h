#pragma once

#include "app/ByteSink.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The one way a data file (the number base, the dialplan) is written, by the
// window and by the command-line tool alike. Every such write passes through
// commit(), so whatever has to happen around a write of the exchange's files
// happens for all of them in one place; the text layer below does the write
// itself (atomic, keeping the file's owner, mode and links).
namespace DataWrite {

enum class FileKind { Sip, Pjsip, Dialplan };
enum class Origin { Window, Tool };

struct Request {
    // From a path alone: a write of the number base by this process, with
    // nothing said about the operation.
    Request(QString filePath = {}, FileKind fileKind = FileKind::Sip) // NOLINT: a path reads as a request
        : path(std::move(filePath))
        , kind(fileKind)
    {
    }

    QString path;
    FileKind kind;
    Origin origin = defaultOrigin();
    // What the write does, for a person reading the record of changes
    // ("Номер 101: контекст office → sales"); empty when the caller has none.
    QString operation;
    // The numbers the write touched, in the order the operation met them.
    QList<QByteArray> numbers;

    static Origin defaultOrigin();
};

struct Outcome {
    bool written = false;
    // Why nothing was written: the text layer's short reason ("нет доступа", ...).
    QString reason;
};

// Writes content as the file's new bytes.
Outcome commit(const Request &request, const QByteArray &content);
// The same, the content streamed from a producer (see TextFile::writeAll):
// each call of produce hands the whole content to the sink, in order, once.
Outcome commit(const Request &request, const Producer &produce);

// Which program this process is; requests made here carry it unless they say
// otherwise. The command-line tool sets Tool once at its start.
void setDefaultOrigin(Origin origin);

} // namespace DataWrite
