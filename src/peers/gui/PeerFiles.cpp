#include "peers/gui/PeerFiles.h"

#include "app/AppState.h"
#include "app/TextFile.h"
#include "app/gui/BusyScope.h"
#include "app/gui/MessageBox.h"

#include <chrono>
#include <future>

namespace PeerFiles {

PeerBase::BaseCache &cache()
{
    static PeerBase::BaseCache kept;
    return kept;
}

PeerBase::LoadedBasePtr readBase(QWidget *parent, const QString &path)
{
    QString reason;
    PeerBase::LoadedBasePtr loaded = cache().read(path, &reason);
    if (!loaded)
        MessageBox::error(parent, TextFile::cannotRead(BareFileName(path), reason));
    return loaded;
}

bool storeBase(const DataWrite::Request &request, const PeerBase::ParsedBase &base,
               const PeerBase::LineEdits &edits, QString *reason)
{
    if (!BusyScope::isBusy())
        return cache().write(request, base, edits, reason);
    // Nothing else touches the kept base meanwhile: the user's input waits.
    auto job = std::async(std::launch::async, [&] { return cache().write(request, base, edits, reason); });
    while (job.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        BusyScope::keepPainting();
    return job.get();
}

bool writeBase(QWidget *parent, const DataWrite::Request &request, const PeerBase::ParsedBase &base,
               const PeerBase::LineEdits &edits)
{
    QString reason;
    if (storeBase(request, base, edits, &reason))
        return true;
    MessageBox::error(parent, TextFile::cannotWrite(BareFileName(request.path), reason));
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
