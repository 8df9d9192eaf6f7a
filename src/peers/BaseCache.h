#pragma once

#include "app/DataWrite.h"
#include "app/DisplayText.h"
#include "peers/NumberBase.h"
#include "peers/ParsedBase.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace PeerBase {

// A number base (its bytes parsed, read as the driver's file) together with
// the one encoding of its file.
struct LoadedBase {
    NumberBase base;
    DisplayText::Encoding encoding = DisplayText::Encoding::Utf8;
};
using LoadedBasePtr = std::shared_ptr<const LoadedBase>;

// Keeps the last base read (or written) in memory, so that browsing a large
// base does not read the whole file at each step. The kept base is used only
// while the file is the one it came from: same device, inode, size,
// modification and change time as when it was read, or as right after our
// own write. A file changed from outside is read again, so a read always
// gives what reading the file would give. A file modified within a second of
// being read is read again next time as well: a change in the same clock tick
// could leave its times as they were.
class BaseCache
{
public:
    // The base of the file as the driver's file, read afresh unless the kept
    // one is still the file's content. Null on failure, with the reason in *error.
    LoadedBasePtr read(const QString &path, SipDriver driver, QString *error = nullptr);
    // Writes the base with the edits (every line followed by CR LF) through the
    // one entry point of data-file writes and keeps the written bytes as the
    // file's content. *outcome gets what the write said (a refusal by the
    // check, warnings).
    bool write(const DataWrite::Request &request, const NumberBase &base, const LineEdits &edits,
               QString *error = nullptr, DataWrite::Outcome *outcome = nullptr);
    void clear();
    // How many times read() went to the disk (for tests and the benchmark).
    int diskReads() const { return m_diskReads; }

    struct Identity {
        bool valid = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeNs = 0;
        qint64 ctimeNs = 0;
        friend bool operator==(const Identity &a, const Identity &b)
        {
            return a.valid && b.valid && a.device == b.device && a.inode == b.inode && a.size == b.size
                && a.mtimeNs == b.mtimeNs && a.ctimeNs == b.ctimeNs;
        }
    };

private:
    LoadedBasePtr readFromDisk(const QString &path, SipDriver driver, QString *error);

    QString m_path;
    Identity m_identity;
    LoadedBasePtr m_loaded;
    int m_diskReads = 0;
};

} // namespace PeerBase
