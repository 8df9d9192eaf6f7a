#include "peers/gui/PeerFiles.h"

#include "app/AppState.h"
#include "app/TextFile.h"
#include "app/gui/MessageBox.h"
#include "peers/PeerBase.h"

namespace PeerFiles {

bool readBase(QWidget *parent, const QString &path, PeerBase::ParsedBase *base)
{
    QString reason;
    if (PeerBase::readBase(path, base, &reason))
        return true;
    MessageBox::error(parent, TextFile::cannotRead(BareFileName(path), reason));
    return false;
}

bool writeBase(QWidget *parent, const QString &path, const PeerBase::ParsedBase &base,
               const PeerBase::LineEdits &edits)
{
    QString reason;
    if (TextFile::writeAll(path, base.render(edits), &reason))
        return true;
    MessageBox::error(parent, TextFile::cannotWrite(BareFileName(path), reason));
    return false;
}

bool encodeTyped(QWidget *parent, const QString &text, DisplayText::Encoding encoding, const QString &path,
                 QByteArray *out)
{
    QString refused;
    if (DisplayText::encode(text, encoding, out, &refused))
        return true;
    MessageBox::error(parent, DisplayText::refusal(refused, encoding, BareFileName(path)));
    return false;
}

} // namespace PeerFiles
