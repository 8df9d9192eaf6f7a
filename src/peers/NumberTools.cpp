#include "peers/NumberTools.h"

#include "peers/PeerBase.h"
#include "peers/SipRules.h"

#include <cstring>

namespace PeerBase {

qsizetype FindNumber(const NumberList &numbers, QByteArrayView text)
{
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (numbers[i].contains(text))
            return i;
    }
    return -1;
}

namespace {

// Whether the context line at `at` has the value context.
bool lineHasContext(const ParsedBase &base, qsizetype at, QByteArrayView context)
{
    const QByteArrayView data = base.data();
    const char *begin = data.data() + at;
    const char *end = data.data() + data.size();
    const void *lf = std::memchr(begin, '\n', size_t(end - begin));
    const char *stop = lf ? static_cast<const char *>(lf) : end;
    const void *cr = std::memchr(begin, '\r', size_t(stop - begin));
    if (cr)
        stop = static_cast<const char *>(cr);
    return SipRules::contextValueIs(QByteArrayView(begin, stop - begin), context);
}

// The last context line of the number's sections, where the section at index
// `from` is the first of them.
qsizetype lastContextFrom(const ParsedBase &base, qsizetype from)
{
    qsizetype at = -1;
    for (qsizetype s = from; s >= 0; s = base.nextSectionNamed(s)) {
        const Section &section = base.sections()[s];
        if (!section.reserved && section.lastNoted.isValid())
            at = section.lastNoted.at;
    }
    return at;
}

} // namespace

bool PeerHasContext(const ParsedBase &base, QByteArrayView number, QByteArrayView context)
{
    const qsizetype at = lastContextFrom(base, base.firstSectionNamed(number));
    return at >= 0 && lineHasContext(base, at, context);
}

namespace {

// Whether the list is the base's own number list.
bool listsTheBase(const ParsedBase &base, const NumberList &numbers)
{
    // The list the base itself made (the window's whole list) needs no comparison.
    if (numbers.isAllOf(base.indexIdentity()))
        return true;
    qsizetype i = 0;
    for (const Section &section : base.sections()) {
        if (section.number && (i >= numbers.size() || numbers[i++] != section.name))
            return false;
    }
    return i == numbers.size();
}

} // namespace

NumberList FilterByContext(const ParsedBase &base, const NumberList &numbers, QByteArrayView context)
{
    if (listsTheBase(base, numbers))
        return FilterByContext(base, context);
    NumberList::Builder out;
    for (const QByteArrayView number : numbers) {
        if (PeerHasContext(base, number, context))
            out.append(number);
    }
    return out.take();
}

NumberList FilterByContext(const ParsedBase &base, QByteArrayView context)
{
    // Every section of a number is a number section, and the sections of one
    // name are met first at the first of them: its answer is found then and
    // handed to the others of that name.
    const FlatArray<Section> &sections = base.sections();
    const qsizetype count = sections.size();
    enum : quint8 { Unknown, No, Yes };
    FlatArray<quint8> answer;
    answer.resize(count, Unknown);
    NumberList::Builder out;
    // The context lines lie all over a large file: each is asked for from
    // memory some sections before it is read.
    constexpr qsizetype kAhead = 16;
    const char *const data = base.data().data();
    for (qsizetype s = 0; s < count; ++s) {
        if (s + kAhead < count && sections[s + kAhead].lastNoted.isValid())
            __builtin_prefetch(data + sections[s + kAhead].lastNoted.at);
        const Section &section = sections[s];
        if (!section.number)
            continue;
        if (answer[s] == Unknown) {
            const qsizetype at = lastContextFrom(base, s);
            const quint8 value = at >= 0 && lineHasContext(base, at, context) ? Yes : No;
            for (qsizetype t = s; t >= 0; t = base.nextSectionNamed(t))
                answer[t] = value;
        }
        if (answer[s] == Yes)
            out.append(section.name);
    }
    return out.take();
}

void exportNumberList(const NumberList &numbers, ByteSink &sink)
{
    for (const QByteArrayView number : numbers)
        sink.putLine(number.data(), number.size());
}

QByteArray exportNumberList(const NumberList &numbers)
{
    ByteBuffer out;
    ByteBufferSink sink(&out, numbers.totalBytes() + 2 * numbers.size());
    exportNumberList(numbers, sink);
    sink.finish();
    return out.toByteArray();
}

} // namespace PeerBase
