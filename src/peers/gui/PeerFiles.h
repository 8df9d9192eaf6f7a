#pragma once

#include "app/DisplayText.h"
#include "peers/ParsedBase.h"

#include <QByteArray>
#include <QString>

class QWidget;

// How the number tab and its dialogs read and write sip.conf: through the text
// layer, with a box that names the file and the reason when that fails.
namespace PeerFiles {

bool readBase(QWidget *parent, const QString &path, PeerBase::ParsedBase *base);
// Writes the base with the edits applied (every line followed by CR LF).
bool writeBase(QWidget *parent, const QString &path, const PeerBase::ParsedBase &base,
               const PeerBase::LineEdits &edits);
// Text the user typed, as bytes of the file's encoding. A character the
// encoding cannot hold is refused with a box, never written as '?'.
bool encodeTyped(QWidget *parent, const QString &text, DisplayText::Encoding encoding, const QString &path,
                 QByteArray *out);

} // namespace PeerFiles
