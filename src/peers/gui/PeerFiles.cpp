/*
 * Every read and write of the number base goes through one kept BaseCache. readBase comes in two
 * forms: a silent one that returns the reason, and one that shows the reason in a box. storeBase
 * writes through the cache and shows the check's refusal; writeBase adds a box for any other
 * failure. encodeTyped turns editor text into file bytes, or shows why it cannot.
 */
#include "peers/gui/PeerFiles.h"

#include "app/AppState.h"
#include "app/TextFile.h"
#include "app/gui/BusyScope.h"
#include "app/gui/MessageBox.h"
#include "app/gui/WriteCheck.h"

#include <chrono>
#include <future>

namespace PeerFiles {

PeerBase::BaseCache &cache()
{
    // A function-local static, built on the first call and shared by every caller.
    static PeerBase::BaseCache kept;
    return kept;
}

PeerBase::LoadedBasePtr readBase(const AppState &state, QString *reason)
{
    return cache().read(state.SipFileName, state.Settings.sipDriver, reason);
}

PeerBase::LoadedBasePtr readBase(QWidget *parent, const AppState &state)
{
    QString reason;
    PeerBase::LoadedBasePtr loaded = readBase(state, &reason);
    if (!loaded)
        MessageBox::error(parent, TextFile::cannotRead(BareFileName(state.SipFileName), reason));
    return loaded;
}

bool storeBase(QWidget *parent, const DataWrite::Request &request, const PeerBase::NumberBase &base,
               const PeerBase::LineEdits &edits, QString *reason, DataWrite::Outcome *outcome)
{
    DataWrite::Outcome said;
    bool written;
    if (!BusyScope::isBusy()) {
        written = cache().write(request, base, edits, reason, &said);
    } else {
        // Nothing else touches the kept base meanwhile: the user's input waits.
        auto job = std::async(std::launch::async, [&] { return cache().write(request, base, edits, reason, &said); });
        while (job.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            BusyScope::keepPainting();
        written = job.get();
    }
    WriteCheck::sayRefused(parent, said);
    if (outcome)
        *outcome = said;
    return written;
}

bool writeBase(QWidget *parent, const DataWrite::Request &request, const PeerBase::NumberBase &base,
               const PeerBase::LineEdits &edits, DataWrite::Outcome *outcome)
{
    QString reason;
    DataWrite::Outcome said;
    const bool written = storeBase(parent, request, base, edits, &reason, &said);
    // A refused write already had its box from sayRefused.
    if (!written && !said.refused())
        MessageBox::error(parent, TextFile::cannotWrite(BareFileName(request.path), reason));
    if (outcome)
        *outcome = said;
    return written;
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
