#pragma once

#include "app/ByteBuffer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <initializer_list>
#include <memory>

namespace PeerBase {

struct NumberListData {
    ByteBuffer bytes;
    FlatArray<qint64> starts; // where each entry begins, then where the last one ends
    // The index the list is every number of, in order (while it lives).
    std::weak_ptr<const void> origin;
};

// A list of numbers (or of any short texts, such as the lines of a list file)
// held as one block of bytes and the places where each begins: no object of
// its own for each of 100 000 numbers. Copies share the block; the list is
// never changed once built.
class NumberList
{
public:
    NumberList() = default;
    NumberList(std::initializer_list<QByteArrayView> numbers);
    // A copy of the list's bytes (for tests and small lists).
    NumberList(const QList<QByteArray> &numbers) // NOLINT: a list reads as a list
        : NumberList(fromList(numbers))
    {
    }
    static NumberList fromList(const QList<QByteArray> &numbers);
    // The lines of a text, split as the text layer splits them (LF, CR LF and
    // a lone CR; no empty line after a final line end).
    static NumberList fromLines(QByteArrayView text);

    qsizetype size() const { return m_data ? m_data->starts.size() - 1 : 0; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    QByteArrayView operator[](qsizetype i) const
    {
        const qint64 from = m_data->starts[i];
        return QByteArrayView(m_data->bytes.constData() + from, m_data->starts[i + 1] - from);
    }
    QByteArrayView at(qsizetype i) const { return (*this)[i]; }
    QByteArrayView first() const { return (*this)[0]; }
    QByteArrayView last() const { return (*this)[size() - 1]; }
    qsizetype indexOf(QByteArrayView number) const;
    bool contains(QByteArrayView number) const { return indexOf(number) >= 0; }
    // The whole block: every entry after the other, nothing between them.
    qsizetype totalBytes() const { return m_data ? m_data->bytes.size() : 0; }
    QList<QByteArray> toList() const;
    // Whether the list was made as every number of this index, in its order
    // (see Builder::setOrigin); false once the index is gone.
    bool isAllOf(const std::shared_ptr<const void> &index) const
    {
        return index && m_data && m_data->origin.lock() == index;
    }

    class const_iterator
    {
    public:
        using value_type = QByteArrayView;
        using difference_type = qsizetype;
        using iterator_category = std::forward_iterator_tag;
        using pointer = void;
        using reference = QByteArrayView;
        const_iterator(const NumberList *list, qsizetype i)
            : m_list(list)
            , m_i(i)
        {
        }
        QByteArrayView operator*() const { return (*m_list)[m_i]; }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_i == o.m_i; }
        bool operator!=(const const_iterator &o) const { return m_i != o.m_i; }

    private:
        const NumberList *m_list;
        qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    friend bool operator==(const NumberList &a, const NumberList &b);
    friend bool operator!=(const NumberList &a, const NumberList &b) { return !(a == b); }

    // Builds a list entry by entry.
    class Builder
    {
    public:
        // Room for about count entries of bytes bytes in all.
        void reserve(qsizetype count, qsizetype bytes);
        void append(QByteArrayView number)
        {
            m_data->bytes.append(number);
            m_data->starts.append(m_data->bytes.size());
        }
        qsizetype size() const { return m_data->starts.size() - 1; }
        // The list is every number of index, in its order.
        void setOrigin(std::weak_ptr<const void> index) { m_data->origin = std::move(index); }
        NumberList take();

    private:
        std::shared_ptr<NumberListData> m_data = makeData();
        static std::shared_ptr<NumberListData> makeData();
    };

private:
    friend class Builder;
    std::shared_ptr<const NumberListData> m_data;
};

} // namespace PeerBase
