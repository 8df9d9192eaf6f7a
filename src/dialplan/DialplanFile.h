#pragma once

#include "app/DisplayText.h"

#include <QByteArray>
#include <QList>
#include <QString>

// extensions.conf as the program reads it: its bytes, their one encoding and
// the context names it defines.
namespace DialplanFile {

struct Contents {
    QByteArray data;
    DisplayText::Encoding encoding = DisplayText::Encoding::Utf8;
    QList<QByteArray> contexts; // file order, duplicates kept
    bool complete = true; // no #include, #tryinclude or #exec: every context is in contexts
};

// False with the text layer's reason when the file cannot be read.
bool read(const QString &path, Contents *contents, QString *error = nullptr);

// The first context whose name, decoded with the file's encoding, is `shown`
// (what a person reads and types); -1 when there is none.
qsizetype indexOfShown(const Contents &contents, const QString &shown);

} // namespace DialplanFile
