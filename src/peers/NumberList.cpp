/*
 * Builds and reads the packed list. A Builder appends each entry's bytes to one buffer and the end
 * offset to starts, which begins with 0, so entry i spans starts[i] to starts[i+1]. take hands the
 * data to a list and starts afresh. fromLines splits a text on LF, CR LF and a lone CR.
 */
#include "peers/NumberList.h"

#include <cstring>

namespace PeerBase {

std::shared_ptr<NumberListData> NumberList::Builder::makeData()
{
    auto data = std::make_shared<NumberListData>();
    data->starts.append(0);
    return data;
}

void NumberList::Builder::reserve(qsizetype count, qsizetype bytes)
{
    m_data->starts.reserve(count + 1);
    m_data->bytes.reserve(bytes);
}

NumberList NumberList::Builder::take()
{
    NumberList list;
    // An empty build leaves the list without data, so size() is 0 and no block is kept.
    if (m_data->starts.size() > 1)
        list.m_data = std::move(m_data);
    // The builder gets fresh data, so it can build again after take.
    m_data = makeData();
    return list;
}

NumberList::NumberList(std::initializer_list<QByteArrayView> numbers)
{
    Builder builder;
    for (const QByteArrayView number : numbers)
        builder.append(number);
    *this = builder.take();
}

NumberList NumberList::fromList(const QList<QByteArray> &numbers)
{
    Builder builder;
    for (const QByteArray &number : numbers)
        builder.append(number);
    return builder.take();
}

NumberList NumberList::fromLines(QByteArrayView text)
{
    Builder builder;
    const char *const begin = text.data();
    const qsizetype size = text.size();
    // One entry is guessed per eight bytes, at least 16: a 400-byte text reserves 50 entries and
    // 400 bytes.
    builder.reserve(qMax<qsizetype>(16, size / 8), size);
    qsizetype start = 0;
    while (start < size) {
        const void *lf = size > start ? std::memchr(begin + start, '\n', size_t(size - start)) : nullptr;
        const qsizetype stop = lf ? static_cast<const char *>(lf) - begin : size;
        // A lone CR ends a line too.
        qsizetype from = start;
        for (const void *cr; (cr = std::memchr(begin + from, '\r', size_t(stop - from)));) {
            const qsizetype at = static_cast<const char *>(cr) - begin;
            // A CR just before the LF belongs to CR LF; the trim below drops it. Any other CR ends
            // a line, so "a\rb\r\n" gives "a" then "b".
            if (at + 1 == stop && lf)
                break; // the CR of a CR LF
            builder.append(QByteArrayView(begin + from, at - from));
            from = at + 1;
        }
        // A line is added when bytes remain or an LF ends it. An empty line between two LFs
        // counts, but nothing is added after a final line end.
        if (from < stop || lf) {
            qsizetype end = stop;
            if (lf && end > from && begin[end - 1] == '\r')
                --end;
            builder.append(QByteArrayView(begin + from, end - from));
        }
        start = stop + 1;
    }
    return builder.take();
}

qsizetype NumberList::indexOf(QByteArrayView number) const
{
    for (qsizetype i = 0; i < size(); ++i) {
        if ((*this)[i] == number)
            return i;
    }
    return -1;
}

QList<QByteArray> NumberList::toList() const
{
    QList<QByteArray> out;
    out.reserve(size());
    for (const QByteArrayView number : *this)
        out.append(number.toByteArray());
    return out;
}

bool operator==(const NumberList &a, const NumberList &b)
{
    if (a.size() != b.size())
        return false;
    // Lists sharing data hold the same entries; otherwise the entries are compared byte by byte.
    if (a.m_data == b.m_data)
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

} // namespace PeerBase
