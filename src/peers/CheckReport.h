#pragma once

#include "app/ByteSink.h"
#include "app/DisplayText.h"
#include "peers/ParsedBase.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The outcome of the base check, whatever the driver: a row per number
// checked (its number, counts, state and what was done to it), findings about
// the file as a whole, and the edits that repair the base.
namespace PeerBase {

struct CheckOptions {
    // The dialplan's contexts, when known completely (no #include, #exec):
    // pjsip.conf's check then says which number names a context it lacks.
    std::optional<QList<QByteArray>> contexts;
};

class CheckReport
{
public:
    virtual ~CheckReport() = default;

    virtual qsizetype rowCount() const = 0;
    virtual QByteArrayView number(qsizetype row) const = 0;
    virtual int errorCount(qsizetype row) const = 0;
    virtual int emptyCount(qsizetype row) const = 0;
    // Whether the check changed (or, for an empty secret, counted) something of the number.
    virtual bool repaired(qsizetype row) const = 0;
    // "Исправлен", "В норме", ...; "Не сохранено" for a repaired number when
    // the repaired base could not be written (saved false).
    virtual QString stateText(qsizetype row, bool saved = true) const = 0;
    // What the check did and found, for a person ("Было:", "Стало:", ...);
    // empty for a number in order.
    virtual QString details(qsizetype row, DisplayText::Encoding encoding) const = 0;
    // The same as UTF-8, added to out.
    virtual void appendDetails(qsizetype row, DisplayText::Encoding encoding, ByteSink &out) const
    {
        const QByteArray text = details(row, encoding).toUtf8();
        out.put(text.constData(), text.size());
    }
    // What is wrong with the file as a whole, one text each (pjsip.conf: two
    // objects of one name and type, a section without a type).
    virtual QStringList fileFindings() const { return {}; }

    virtual const LineEdits &edits() const = 0;
    // Whether writing is needed for the file to hold what the rows say.
    virtual bool needsWrite() const = 0;
};

} // namespace PeerBase
