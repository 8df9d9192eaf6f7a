#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>

namespace PeerBase {

// The number list of sip.conf from its bytes given in pieces, cut anywhere:
// the same list as ParsedBase::numbers() of the whole file, without holding
// the file or its lines. Only the lines that begin with '[' are looked at.
class NumberScanner
{
public:
    // Each number found goes to found, in file order (the view lasts for the call).
    using Found = std::function<void(QByteArrayView number)>;
    explicit NumberScanner(Found found);
    // Collects the numbers into a list (numbers()).
    NumberScanner();

    void feed(const char *data, qsizetype size);
    // The file has ended (a header on its last line may have no line end).
    void finish();
    // The numbers found, when no other receiver was given.
    const QList<QByteArray> &numbers() const { return m_numbers; }

private:
    void takeHeader(const char *line, qsizetype size);

    Found m_found;
    QList<QByteArray> m_numbers;
    QByteArray m_header; // a header line cut by the end of a piece
    bool m_inHeader = false;
    bool m_afterLineEnd = true; // the byte before the next piece ends a line (or there is none)
};

} // namespace PeerBase
