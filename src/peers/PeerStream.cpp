#include "peers/PeerStream.h"

#include "app/ByteBuffer.h"
#include "app/TextFile.h"
#include "peers/ByteMasks.h"
#include "peers/DialectGuess.h"
#include "peers/NameHash.h"
#include "peers/SipRules.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace PeerBase {

using namespace ByteMasks;

namespace {

constexpr qsizetype kPiece = 256 * 1024;
constexpr qsizetype kSlack = 64; // readable past the bytes read

// Reads a file in pieces into a buffer that keeps the line begun at the end
// of one piece for the next. ready(data, complete) is handed the bytes up to
// the end of the last whole line (all of them at the end of the file); past
// them kSlack bytes may be read.
class PieceReader
{
public:
    explicit PieceReader(int fd)
        : m_fd(fd)
        , m_buffer(kPiece + kSlack)
    {
    }
    // False with errno set when a read fails.
    template <typename F>
    bool run(F &&ready)
    {
        qsizetype have = 0;
        for (;;) {
            if (have == m_buffer.capacity() - kSlack)
                m_buffer.reserve(2 * m_buffer.capacity()); // a line longer than the buffer
            ssize_t n;
            do
                n = ::read(m_fd, m_buffer.data() + have, size_t(m_buffer.capacity() - kSlack - have));
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return false;
            const char *data = m_buffer.constData();
            const bool end = n == 0;
            have += n;
            // Up to the last line end; a CR at the very end may be the first
            // half of a CR LF: its line is taken with the next piece.
            qsizetype complete = have;
            if (!end) {
                complete = 0;
                for (qsizetype i = have - 2; i >= 0; --i) {
                    if (data[i] == '\n' || data[i] == '\r') {
                        complete = i + 1;
                        break;
                    }
                }
                if (data[have - 1] == '\n')
                    complete = have;
            }
            if (complete > 0)
                ready(data, complete, end);
            if (end)
                return true;
            std::memmove(m_buffer.data(), data + complete, size_t(have - complete));
            have -= complete;
        }
    }

private:
    int m_fd;
    ByteBuffer m_buffer;
};

int openForReading(const QString &path, QString *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        *error = TextFile::reasonFor(errno);
    return fd;
}

// The name of a header line (between '[' and the first ']'), or null without a ']'.
QByteArrayView headerName(const char *line, qsizetype size)
{
    const void *close = std::memchr(line, ']', size_t(size));
    if (!close)
        return {};
    return QByteArrayView(line + 1, static_cast<const char *>(close) - (line + 1));
}

} // namespace

bool readNumberSections(const QString &path, QByteArrayView number, QByteArray *sections,
                        DisplayText::Encoding *encoding, QString *error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    sections->clear();
    QByteArray data;
    const bool hooked = TextFile::hasReadHook();
    // The test seam gives the whole content at once.
    if (hooked && !TextFile::readAll(path, &data, error))
        return false;
    const int fd = hooked ? -1 : openForReading(path, error);
    if (!hooked && fd < 0)
        return false;

    DisplayText::Utf8Check utf8;
    bool collecting = false;
    // Each whole-line stretch of the file: its headers are found with memchr,
    // and the bytes of the number's sections kept.
    auto ready = [&](const char *bytes, qsizetype size, bool) {
        utf8.feed(QByteArrayView(bytes, size));
        qsizetype from = 0; // where the kept bytes begin when collecting
        for (qsizetype at = 0; at < size;) {
            const void *hit = std::memchr(bytes + at, '[', size_t(size - at));
            if (!hit)
                break;
            const qsizetype p = static_cast<const char *>(hit) - bytes;
            at = p + 1;
            if (p > 0 && bytes[p - 1] != '\n' && bytes[p - 1] != '\r')
                continue;
            if (collecting) {
                sections->append(bytes + from, p - from);
                collecting = false;
            }
            qsizetype end = p;
            while (end < size && bytes[end] != '\n' && bytes[end] != '\r')
                ++end;
            const QByteArrayView name = headerName(bytes + p, end - p);
            if (!name.isNull() && name == number) {
                collecting = true;
                from = p;
            }
        }
        if (collecting)
            sections->append(bytes + from, size - from);
    };
    if (hooked) {
        ready(data.constData(), data.size(), true);
    } else {
        PieceReader reader(fd);
        const bool read = reader.run(ready);
        const int readError = errno;
        ::close(fd);
        if (!read) {
            *error = TextFile::reasonFor(readError);
            return false;
        }
    }
    *encoding = utf8.finish() ? DisplayText::Encoding::Utf8 : DisplayText::Encoding::Cp1251;
    return true;
}

StreamedPeerEdit::StreamedPeerEdit(Kind kind, const QString &path, const QByteArray &number,
                                   const QByteArray &context)
    : m_kind(kind)
    , m_path(path)
    , m_number(number)
    , m_newLine("context = " + context)
{
}

StreamedPeerEdit StreamedPeerEdit::contextChange(const QString &path, const QByteArray &number,
                                                 const QByteArray &context)
{
    return StreamedPeerEdit(Kind::Context, path, number, context);
}

StreamedPeerEdit StreamedPeerEdit::deletion(const QString &path, const QByteArray &number)
{
    return StreamedPeerEdit(Kind::Delete, path, number, {});
}

StreamedPeerEdit StreamedPeerEdit::contextSwitch(const QString &path, const NumberList &list,
                                                 const QByteArray &context)
{
    StreamedPeerEdit edit(Kind::Switch, path, {}, context);
    edit.m_list = list;
    const qsizetype count = list.size();
    // Up to four fifths full: the table of a list of 100 000 numbers stays
    // below a megabyte, whose fresh pages would cost more than the probes
    // the fuller table takes (a list in file order hardly probes at all).
    qsizetype size = 16;
    while (size * 4 < count * 5)
        size *= 2;
    edit.m_table.resize(size, -1);
    edit.m_ids.resize(count, -1);
    const size_t mask = size_t(size - 1);
    qint32 distinct = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView name = list[i].trimmed();
        if (name.isEmpty())
            continue; // a blank list line names no section
        for (size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
            qint32 &entry = edit.m_table[qsizetype(slot)];
            if (entry < 0) {
                entry = qint32(i);
                edit.m_ids[i] = distinct++;
                break;
            }
            if (sameName(list[entry].trimmed(), name)) {
                edit.m_ids[i] = edit.m_ids[entry];
                break;
            }
        }
    }
    edit.m_done.resize(distinct, 0);
    return edit;
}

qint32 StreamedPeerEdit::listed(QByteArrayView name)
{
    if (name.isEmpty() || m_list.isEmpty())
        return -1;
    // A list in file order (as exported) is met line by line.
    while (m_nextListed < m_list.size() && m_ids[m_nextListed] < 0)
        ++m_nextListed;
    if (m_nextListed < m_list.size() && sameName(m_list[m_nextListed].trimmed(), name))
        return m_ids[m_nextListed++];
    const size_t mask = size_t(m_table.size() - 1);
    for (size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
        const qint32 entry = m_table[qsizetype(slot)];
        if (entry < 0)
            return -1;
        if (sameName(m_list[entry].trimmed(), name))
            return m_ids[entry];
    }
}

ContextOutcome StreamedPeerEdit::outcome(qsizetype listLine) const
{
    const qint32 id = m_ids[listLine];
    if (id < 0)
        return ContextOutcome::Skipped;
    if (m_empty)
        return ContextOutcome::EmptyFile;
    if (m_done[id] & kChanged)
        return ContextOutcome::Changed;
    return m_done[id] & kNamed ? ContextOutcome::NoContextLine : ContextOutcome::NotFound;
}

void StreamedPeerEdit::produce(ByteSink &sink)
{
    m_changed = false;
    m_inSection = false;
    m_empty = true;
    m_named = false;
    m_inShown = false;
    m_oldContext.clear();
    m_looksLikePjsip = false;
    DisplayText::Utf8Check utf8;
    m_nextListed = 0;
    for (quint8 &done : m_done)
        done = 0;
    m_error.clear();
    const int fd = openForReading(m_path, &m_error);
    if (fd < 0)
        return;
    PieceReader reader(fd);
    // Each line of a stretch of whole lines, its end found 64 bytes at a time.
    auto ready = [this, &sink, &utf8](const char *data, qsizetype size, bool fileEnd) {
        m_empty = m_empty && size == 0;
        if (m_kind != Kind::Delete)
            utf8.feed(QByteArrayView(data, size));
        m_looksLikePjsip = m_looksLikePjsip || DialectGuess::hasEndpointSection(QByteArrayView(data, size));
        qsizetype lineStart = 0;
        for (qsizetype b = 0; b < size; b += 64) {
            quint64 ends = blockLineEnds(data, size, b);
            if (size - b < 64)
                ends &= below(int(size - b));
            while (ends) {
                const qsizetype end = b + lowestBit(ends);
                ends &= ends - 1;
                line(data + lineStart, lineTextEnd(data, lineStart, end) - lineStart, sink);
                lineStart = end + 1;
            }
        }
        if (fileEnd && lineStart < size)
            line(data + lineStart, size - lineStart, sink); // the last line, without a line end
    };
    if (!reader.run(ready))
        m_error = TextFile::reasonFor(errno);
    ::close(fd);
    m_encoding = utf8.finish() ? DisplayText::Encoding::Utf8 : DisplayText::Encoding::Cp1251;
}

void StreamedPeerEdit::line(const char *text, qsizetype size, ByteSink &sink)
{
    auto keep = [&] {
        // Short lines in 16-byte steps: the reader leaves bytes to spare after each.
        if (size <= 4096) {
            char *to = sink.room(size + 2 + 16);
            for (qsizetype k = 0; k < size; k += 16)
                std::memcpy(to + k, text + k, 16);
            to[size] = '\r';
            to[size + 1] = '\n';
            sink.advance(size + 2);
        } else {
            sink.putLine(text, size);
        }
    };
    if (size > 0 && text[0] == '[') {
        const QByteArrayView name = headerName(text, size);
        const bool named = !m_number.isEmpty() && !name.isNull() && name == m_number;
        if (m_kind == Kind::Context) {
            // Any header of that name, reserved or not, until the line is changed.
            m_inSection = named && !m_changed;
            m_named = m_named || named;
            m_inShown = named && !SipRules::isReservedSection(QByteArrayView(text, size));
            m_firstBlock = true;
            keep();
        } else if (m_kind == Kind::Switch) {
            // The same for each number of the list.
            m_current = name.isNull() ? -1 : listed(name);
            if (m_current >= 0)
                m_done[m_current] |= kNamed;
            m_inSection = m_current >= 0 && !(m_done[m_current] & kChanged);
            m_firstBlock = true;
            keep();
        } else {
            m_inSection = named && !SipRules::isReservedSection(QByteArrayView(text, size));
            if (m_inSection)
                m_changed = true; // the header goes
            else
                keep();
        }
        return;
    }
    if (m_inShown) {
        const QByteArrayView shown(text, size);
        if (!SipRules::isBlankLine(shown) && !SipRules::isCommentLine(shown) && SipRules::isContextLine(shown))
            m_oldContext = SipRules::contextValue(shown);
    }
    if (m_inSection) {
        if (m_kind != Kind::Delete) {
            if (size == 0) {
                m_firstBlock = false;
            } else if (m_firstBlock && SipRules::isContextLine(QByteArrayView(text, size))) {
                sink.putLine(m_newLine.constData(), m_newLine.size());
                m_changed = true;
                m_inSection = false;
                if (m_kind == Kind::Switch)
                    m_done[m_current] |= kChanged;
                return;
            }
        } else if (size != 0 && !SipRules::isCommentLine(QByteArrayView(text, size))) {
            return; // a shown line of the number goes
        }
    }
    keep();
}

} // namespace PeerBase
