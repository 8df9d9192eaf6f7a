#pragma once

#include "app/DisplayText.h"
#include "peers/BaseCache.h"
#include "peers/ParsedBase.h"

#include <QByteArray>
#include <QString>

class QWidget;
struct AppState;

// How the number tab and its dialogs read and write sip.conf: through the text
// layer and one kept base (the last one read or written, used while the file
// is unchanged on disk), with a box that names the file and the reason when
// reading or writing fails.
namespace PeerFiles {

// The kept base of the window layer.
PeerBase::BaseCache &cache();

// The number base (read as the file of the settings' driver) and its
// encoding; null after the box "Не удается прочитать файл ...".
PeerBase::LoadedBasePtr readBase(QWidget *parent, const AppState &state);
// The same without a box: null with the reason.
PeerBase::LoadedBasePtr readBase(const AppState &state, QString *reason);
// Writes the base with the edits applied (every line followed by CR LF); false
// with the reason, and no box but the check's own when it refused the change.
// During long work (BusyScope) the windows keep painting while the file is
// written and synced. *outcome gets what the write said (its warnings).
bool storeBase(QWidget *parent, const DataWrite::Request &request, const PeerBase::NumberBase &base,
               const PeerBase::LineEdits &edits, QString *reason, DataWrite::Outcome *outcome = nullptr);
// The same, with the box "Не удается записать файл ..." on other failures.
bool writeBase(QWidget *parent, const DataWrite::Request &request, const PeerBase::NumberBase &base,
               const PeerBase::LineEdits &edits, DataWrite::Outcome *outcome = nullptr);
// Text the user typed, as bytes of the file's encoding. A character the
// encoding cannot hold is refused with a box, never written as '?'.
bool encodeTyped(QWidget *parent, const QString &text, DisplayText::Encoding encoding, const QString &path,
                 QByteArray *out);

} // namespace PeerFiles
