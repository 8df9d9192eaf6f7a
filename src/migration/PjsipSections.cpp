#include "migration/PjsipSections.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace PjsipSections {

namespace {

using PeerMapping::Object;
using PeerMapping::Option;

QByteArrayView group(QByteArrayView name)
{
    return name == "disallow" ? QByteArrayView("allow") : name;
}

// An option as it is written: the option itself, or the "disallow = all"
// made here in front of a number's own codecs.
struct Item {
    const Option *option = nullptr; // null: "disallow = all"
    int line = -1;
    bool own = false;
};

// Few options a section: small arrays on the stack, no hashing.
template <typename T>
using Small = QVarLengthArray<T, 32>;

// The options of full that the bases do not give already: a single value
// that differs from the bases' last one; the lines of a list option beyond
// those the bases hold (all of them, with "disallow = all" first for codecs,
// when the bases' lines are not where full's begin).
void ownOptions(const QList<Option> &full, const Small<const Option *> &inherited, Small<Item> *own)
{
    Small<QByteArrayView> done;
    Small<const Option *> mine, theirs;
    for (const Option &option : full) {
        if (!PeerMapping::isListOption(option.name)) {
            const Option *base = nullptr;
            for (const Option *b : inherited) {
                if (b->name == option.name)
                    base = b;
            }
            if (!base || base->value != option.value)
                own->append({&option, option.line, option.own});
            continue;
        }
        const QByteArrayView g = group(option.name);
        if (std::find(done.begin(), done.end(), g) != done.end())
            continue;
        done.append(g);
        mine.clear();
        theirs.clear();
        for (const Option &o : full) {
            if (group(o.name) == g)
                mine.append(&o);
        }
        for (const Option *o : inherited) {
            if (group(o->name) == g)
                theirs.append(o);
        }
        bool prefix = theirs.size() <= mine.size();
        for (qsizetype i = 0; prefix && i < theirs.size(); ++i)
            prefix = mine[i]->name == theirs[i]->name && mine[i]->value == theirs[i]->value;
        // PJSIP adds a number's codecs to its template's: start afresh.
        if (!prefix && g == "allow" && !(mine.first()->name == "disallow" && mine.first()->value == "all"))
            own->append({nullptr, option.line, false});
        for (qsizetype i = prefix ? theirs.size() : 0; i < mine.size(); ++i)
            own->append({mine[i], mine[i]->line, mine[i]->own});
    }
}

// Appends to a byte array through a size of its own: each piece is one copy
// into room the array keeps (it grows by doubling and is cut to size at the
// end).
class Out
{
public:
    explicit Out(QByteArray *text)
        : m_text(*text)
        , m_size(text->size())
    {
    }
    ~Out() { m_text.resize(m_size); }
    Out(const Out &) = delete;
    Out &operator=(const Out &) = delete;

    Out &operator+=(QByteArrayView piece)
    {
        if (piece.isEmpty())
            return *this;
        if (m_size + piece.size() > m_text.size())
            m_text.resize(std::max<qsizetype>(2 * m_text.size(), m_size + piece.size() + 4096));
        std::memcpy(m_text.data() + m_size, piece.data(), size_t(piece.size()));
        m_size += piece.size();
        return *this;
    }
    Out &operator+=(char c) { return *this += QByteArrayView(&c, 1); }

private:
    QByteArray &m_text;
    qsizetype m_size;
};

// One section's text appended to text; false when the section is not written.
bool renderObject(const Source &source, Object object, const QByteArray &eol, QByteArray *out)
{
    if (source.isTemplate && object == PeerMapping::Identify)
        return false;
    // A number always has its endpoint and aor (the endpoint names it).
    const bool needed = object == PeerMapping::Endpoint || (!source.isTemplate && object == PeerMapping::Aor);
    if (!source.full.has(object) && !needed)
        return false;
    Out text(out);
    if (object == PeerMapping::Endpoint) {
        for (const QByteArray &line : source.above) {
            text += line;
            text += eol;
        }
    }
    text += '[';
    text += source.name;
    if (source.isTemplate) {
        text += '-';
        text += typeName(object);
    }
    text += ']';
    Small<const Option *> inherited;
    bool listed = false;
    const auto item = [&](QByteArrayView name) {
        text += listed ? ',' : '(';
        listed = true;
        text += name;
    };
    if (source.isTemplate)
        item("!");
    for (qsizetype i = 0; i < source.bases.size(); ++i) {
        // A template always has its endpoint; its auth and aor only when
        // it has such keys.
        if (object == PeerMapping::Identify || (object != PeerMapping::Endpoint && !source.baseMaps[i].has(object)))
            continue;
        item(source.bases[i]);
        text += '-';
        text += typeName(object);
        for (const Option &o : source.baseMaps[i].objects[object])
            inherited.append(&o);
    }
    if (listed)
        text += ')';
    text += eol;
    text += "type = ";
    text += typeName(object);
    text += eol;

    Small<Item> own;
    ownOptions(source.full.objects[object], inherited, &own);
    std::stable_sort(own.begin(), own.end(), [](const Item &a, const Item &b) {
        return unsigned(a.line) < unsigned(b.line); // made here (-1): last
    });
    // A line's own comment goes with the last option made of that line.
    const auto lastOfLine = [&](qsizetype i) {
        if (!own[i].own || own[i].line < 0)
            return false;
        for (qsizetype j = i + 1; j < own.size() && own[j].line == own[i].line; ++j) {
            if (own[j].own)
                return false;
        }
        return true;
    };
    qsizetype comment = 0;
    const auto commentsBefore = [&](int line) {
        if (object != PeerMapping::Endpoint)
            return;
        while (comment < source.inside.size() && unsigned(source.inside[comment].first) < unsigned(line)) {
            text += source.inside[comment++].second;
            text += eol;
        }
    };
    for (qsizetype i = 0; i < own.size(); ++i) {
        const Item &option = own[i];
        commentsBefore(option.line);
        if (option.option) {
            text += option.option->name;
            text += " = ";
            text += option.option->value;
        } else {
            text += "disallow = all";
        }
        if (lastOfLine(i)) {
            const auto trailing = source.trailing.constFind(option.line);
            if (trailing != source.trailing.constEnd() && !trailing->isEmpty()) {
                text += ' ';
                text += *trailing;
            }
        }
        text += eol;
    }
    commentsBefore(-1);
    text += eol; // a blank line after each section
    return true;
}

} // namespace

QByteArray typeName(Object object)
{
    switch (object) {
    case PeerMapping::Endpoint:
        return QByteArrayLiteral("endpoint");
    case PeerMapping::Auth:
        return QByteArrayLiteral("auth");
    case PeerMapping::Aor:
        return QByteArrayLiteral("aor");
    default:
        return QByteArrayLiteral("identify");
    }
}

QByteArray templateName(QByteArrayView name, Object object)
{
    return name.toByteArray() + '-' + typeName(object);
}

QList<Section> render(const Source &source, const QByteArray &eol)
{
    QList<Section> sections;
    for (int o = 0; o < PeerMapping::ObjectCount; ++o) {
        Section section;
        if (!renderObject(source, Object(o), eol, &section.text))
            continue;
        section.name = source.isTemplate ? templateName(source.name, Object(o)) : source.name;
        section.object = Object(o);
        section.isTemplate = source.isTemplate;
        sections.append(section);
    }
    return sections;
}

void renderTo(const Source &source, const QByteArray &eol, QByteArray *text)
{
    for (int o = 0; o < PeerMapping::ObjectCount; ++o)
        renderObject(source, Object(o), eol, text);
}

} // namespace PjsipSections
