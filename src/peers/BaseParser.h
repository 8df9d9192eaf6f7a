#pragma once

// The one pass over a base's bytes that builds its section index; for
// ParsedBase's own sources. It may be fed the bytes as they are read.
#include "peers/ParsedBaseIndex.h"

namespace PeerBase {

class BaseParser
{
public:
    BaseParser(const Dialect &dialect, qsizetype expectedSize);

    // The bytes data[0, limit) are there (data stays where it is between
    // calls, with a few bytes to spare after limit); limit ends a line unless
    // the bytes are all there (end). Parses what it can.
    void advance(const char *data, qsizetype limit, bool end);

    qsizetype lineCount() const { return m_lines; }
    bool isCrLfThroughout() const { return m_crLf; }
    std::shared_ptr<ParsedBase::Index> takeIndex() { return std::move(m_index); }

private:
    void block(const char *data, qsizetype b, qsizetype available);
    void finish(const char *data, qsizetype size);

    const Dialect &m_dialect;
    std::shared_ptr<ParsedBase::Index> m_index;
    qsizetype m_next = 0; // where the next block begins
    qsizetype m_lines = 0; // line ends before the block
    qsizetype m_endBytes = 0; // bytes of all line ends
    quint64 m_startCarry = 1; // the first byte of the next block begins a line
    quint64 m_crCarry = 0; // the last byte of the block before was a CR
    bool m_crLf = true;
    qsizetype m_current = -1; // the section the lines belong to
    bool m_firstBlock = false; // within the current section's first block
};

} // namespace PeerBase
