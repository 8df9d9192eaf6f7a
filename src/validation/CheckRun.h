#pragma once

// The inside of one check: the reader's state shared by the three kinds of
// file, and the interface each kind's rules implement. Not for use outside
// src/validation.

#include "app/ByteBuffer.h"
#include "validation/ConfigCheck.h"
#include "validation/ConfigSyntax.h"
#include "validation/KeyCache.h"
#include "validation/NameIndex.h"
#include "validation/PlainNames.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace ConfigCheck {

// Every kind of finding; the text of each is in FindingTexts.cpp.
enum class Rule : quint8 {
    // The reader (all three kinds)
    UnclosedHeader,
    UnclosedList,
    MissingBase,
    AppendToMissing,
    LineBeforeSection,
    BadEscape,
    IncludeMissing,
    IncludeTooDeep,
    StrayCommentEnd,
    UnclosedComment,
    NotAssignment,
    NoName,
    UnknownDirective,
    DirectiveWithoutArgument,
    IncludesNotChecked,
    ExecNotChecked,
    IgnoredAfterHeader,
    ListAfterBlank,
    BlankAtNameEdge,
    LongLine,
    LoneCr,
    NulByte,
    // chan_sip
    SipNoType,
    SipUnknownType,
    SipUnknownKey,
    ContextMissing,
    // PJSIP
    PjsipDuplicate,
    PjsipSecondSingle,
    IdentifyWithoutEndpoint,
    IdentifyWithoutMatch,
    AuthWithoutUsername,
    PjsipNoType,
    PjsipUnknownType,
    PjsipUnknownOption,
    PjsipDanglingReference,
    PjsipNoContacts,
    // Dialplan
    DialplanUnknownInclude,
    DialplanDuplicate,
    DialplanNoExtension,
    DialplanBadPriority,
    DialplanUnclosedLabel,
    DialplanUnknownLine,
    DialplanUnknownGeneral,
};

struct Place {
    quint32 file = 0; // 0: the checked file; others index CheckRun::files
    quint32 line = 0;
};

struct PendingFinding {
    Place place;
    Rule rule;
    // The names the text quotes, as the file's bytes; they also make the key.
    QByteArray a;
    QByteArray b;
    QByteArray c;
    // A line the text mentions (the first of two duplicates), 0 for none.
    quint32 related = 0;
};

} // namespace ConfigCheck

// Moved as bytes when the list of findings grows.
Q_DECLARE_TYPEINFO(ConfigCheck::PendingFinding, Q_RELOCATABLE_TYPE);

namespace ConfigCheck {

Severity severityOf(Rule rule);
// The Russian text; decode turns the file's bytes into text.
QString findingText(const PendingFinding &f, bool cp1251);

struct Section {
    NameRef name;
    Place place;
    bool isTemplate = false;
    // The kind's own classification: [general], a context...
    quint8 kind = 0;
    // The type its first "type" line gives it, as the kind's rules code it.
    quint8 type = 0;
    // What the kind's rules note of its lines.
    quint8 flags = 0;
};

// Where a type the rules do not know came from (see CheckRun::unknownTypes).
struct TypeOrigin {
    Place place;
    NameRef value;
};

// A list that grows in chunks: a hundred thousand items without copying
// them over and over, and without touching more memory than they take. An
// item stays where it is while the list grows. The first few thousand items
// live on the heap (all a small file's check needs); every further chunk is
// a mapping of 2 MB of its own (see ByteBuffer), kept for reuse when freed.
template <typename T>
class ChunkedList
{
    static_assert(std::is_trivially_copyable_v<T>, "items are placed as bytes");

public:
    ChunkedList() = default;
    ~ChunkedList() { std::free(m_first); }
    ChunkedList(const ChunkedList &) = delete;
    ChunkedList &operator=(const ChunkedList &) = delete;

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    T &operator[](qsizetype i)
    {
        if (i < kFirst)
            return m_first[i];
        i -= kFirst;
        return m_chunks[size_t(i >> kShift)][i & kMask];
    }
    const T &operator[](qsizetype i) const { return const_cast<ChunkedList *>(this)->operator[](i); }
    void append(const T &item) { new (appendSlot()) T(item); }
    // Room for one more item at the end, for the caller to write in place (a
    // record put together on the stack and copied would be read back before
    // its parts are stored).
    T *appendSlot()
    {
        T *at;
        if (m_size < kFirst) {
            if (!m_first && !(m_first = static_cast<T *>(std::malloc(kFirst * sizeof(T)))))
                throw std::bad_alloc();
            at = m_first + m_size;
        } else {
            const qsizetype i = m_size - kFirst;
            if ((i & kMask) == 0) {
                m_more.emplace_back(qsizetype(kChunkBytes));
                m_chunks.push_back(reinterpret_cast<T *>(m_more.back().data()));
            }
            at = m_chunks.back() + (i & kMask);
        }
        ++m_size;
        return at;
    }
    // Drops the items from size on.
    void truncate(qsizetype size)
    {
        if (size < m_size)
            m_size = size;
    }
    // Adds default items up to size.
    void grow(qsizetype size)
    {
        while (m_size < size)
            append(T());
    }

private:
    // As many items as fit in 2 MB, a power of two of them.
    static constexpr int shiftFor(size_t itemSize)
    {
        int shift = 0;
        while ((size_t(2) << shift) * itemSize <= (size_t(2) << 20))
            ++shift;
        return shift;
    }
    static constexpr qsizetype kFirst = 4096;
    static constexpr int kShift = shiftFor(sizeof(T));
    static constexpr qsizetype kMask = (qsizetype(1) << kShift) - 1;
    static constexpr size_t kChunkBytes = (size_t(1) << kShift) * sizeof(T);

    T *m_first = nullptr;
    std::vector<T *> m_chunks;
    std::vector<ByteBuffer> m_more;
    qsizetype m_size = 0;
};

class CheckRun;

// What differs between sip.conf, pjsip.conf and extensions.conf. Sections
// are indexes into CheckRun::sections.
class KindRules
{
public:
    explicit KindRules(CheckRun &run)
        : m_run(run)
    {
    }
    virtual ~KindRules() = default;

    // A new section, after its bases were copied into it (inherit()).
    virtual void opened(quint32 section) = 0;
    virtual void inherit(quint32 section, quint32 base) = 0;
    // "[name](+)": lines go to an earlier section again.
    virtual void reopened(quint32 section) = 0;
    virtual void assignment(quint32 section, const ConfigSyntax::Assignment &a, Place place) = 0;
    // The section takes no more lines for now (another one opens, the file ends).
    virtual void closed(quint32 section) = 0;
    virtual void finish() = 0;
    // The text of a section's type line, for the filter of "[name](+type=...)".
    virtual QByteArrayView typeText(quint32 section) const = 0;

protected:
    CheckRun &m_run;
};

std::unique_ptr<KindRules> makeSipRules(CheckRun &run);
std::unique_ptr<KindRules> makePjsipRules(CheckRun &run);
std::unique_ptr<KindRules> makeDialplanRules(CheckRun &run);

class CheckRun
{
public:
    CheckRun(Kind kind, Options options);
    ~CheckRun();

    void feed(QByteArrayView piece);
    Report finish();
    // The size of the whole content, when known before the first piece.
    void expect(qsizetype size);

    // For the kinds' rules.
    void add(Place place, Rule rule, QByteArrayView a = {}, QByteArrayView b = {}, QByteArrayView c = {},
             quint32 related = 0);
    QByteArrayView name(quint32 section) const { return names.at(sections[section].name); }
    // Sections whose name equals name exactly, in file order; f returns true to stop.
    template <typename F>
    void sectionsNamed(QByteArrayView name, F &&f)
    {
        indexAll();
        index.candidates(hashNoCase(name), [&](quint32 s) { return this->name(s) == name && f(s); });
    }
    // Sections are put into the index when a search needs it: most files
    // name few of their sections in another.
    void indexAll()
    {
        for (qsizetype s = index.size(); s < sections.size(); ++s)
            index.add(hashNoCase(name(quint32(s))));
    }
    // Whether the dialplan lacks the context (false when the dialplan is
    // unknown or may hold more contexts than it shows).
    bool contextMissing(QByteArrayView context);

    const Kind kind;
    const Options options;
    NameArena names;
    ChunkedList<Section> sections;
    // Sections whose type is none the rules know: where it came from.
    QHash<quint32, TypeOrigin> unknownTypes;
    HashIndex index; // sections by name in any letter case (see indexAll)
    QStringList files; // [0] is the checked file (empty)
    // The content may hold more than the check sees: an #include not
    // followed (FTP), an #exec.
    bool incomplete = false;
    Contexts contexts; // filled by the dialplan rules
    // Names whose lines the rules need not see (see PlainNames), and the
    // class of the section lines go to now: set by the rules when a section
    // opens again or changes its class, -1 (every line is asked) otherwise.
    PlainNames plainNames;
    int plainClass = -1;

private:
    struct FileRead;
    void block(FileRead &file, QByteArrayView lines);
    void line(FileRead &file, QByteArrayView raw);
    void endOfFile(FileRead &file);
    void header(QByteArrayView content, Place place);
    void directive(QByteArrayView content, Place place, int depth);
    void include(const ConfigSyntax::Directive &d, Place place, int depth);
    void readIncluded(const QString &path, int depth);
    // equals: where the first "=" of content is, -1 when unknown.
    void assignment(QByteArrayView content, Place place, qsizetype equals);
    qint64 findBase(QByteArrayView name);
    qint64 findAppendTarget(QByteArrayView name, QByteArrayView filter);
    void switchTo(qint64 section);

    std::unique_ptr<KindRules> m_rules;
    KeyCache<bool> m_contextAnswers;
    KeyCache<quint32> m_bases; // the first section of a name never changes
    std::unique_ptr<FileRead> m_main;
    QList<PendingFinding> m_findings;
    QList<bool> m_cp1251; // per file
    QByteArray m_scratch;
    // The section lines go to: an index, or one of these.
    static constexpr qint64 kNone = -1;
    static constexpr qint64 kBroken = -2; // a header Asterisk refuses: its lines are not looked at
    qint64 m_current = kNone;
    bool m_beforeSectionSaid = false;
    bool m_includesSaid = false;
    int m_depth = 0; // of the file being read
};

} // namespace ConfigCheck
