#pragma once

#include "peers/ConfigSections.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>
#include <unordered_map>

// What a section of a configuration file holds once Asterisk has read the
// file: the lines of the sections it copies (as they stood when its header
// was read), then its own lines, then the lines of its "(+)" additions, with
// every "+=" applied. Single-value options take the last value of their
// name, list options (allow, match, contact, set_var, ...) every value in
// order. Used for both drivers' files.
namespace Effective {

struct Variable {
    QByteArrayView name; // as the line writes it
    QByteArrayView value; // stripped; for "+=", the joined text
    qsizetype line = -1; // the line that set it
    qsizetype at = -1; // where that line begins
    qint32 section = -1; // the section that line stands in
    bool inherited = false; // copied from a section this one copies
    bool object = false; // written with "=>"
    bool appended = false; // a later "+=" added text to it
};

// The variables of a section, in Asterisk's order. Values joined by "+=" are
// held here; the others are views into the file's bytes.
class Variables
{
public:
    Variables() = default;
    Variables(Variables &&) = default;
    Variables &operator=(Variables &&) = default;
    Variables(const Variables &) = delete;
    Variables &operator=(const Variables &) = delete;

    const QList<Variable> &list() const { return m_list; }
    // The last variable of that name in any letter case (the value of a
    // single-value option), or null.
    const Variable *last(QByteArrayView name) const;
    const Variable *first(QByteArrayView name) const;
    // The last value of that name; empty when there is none.
    QByteArrayView value(QByteArrayView name) const;
    // Every value of that name in order (a list option's values).
    QList<QByteArrayView> values(QByteArrayView name) const;

    // Building (Effective's own functions).
    void add(Variable variable) { m_list.append(variable); }
    // Empties the list, keeping its room for the next reading.
    void clear()
    {
        m_list.clear();
        m_held.clear();
    }
    QList<Variable> &list() { return m_list; }
    // The bytes, held here unless they are the file's own.
    QByteArrayView keep(QByteArrayView bytes, QByteArrayView file);

private:
    QList<Variable> m_list;
    // Moved when the list grows; the bytes each one holds stay where they are.
    QList<QByteArray> m_held;
};

// What the sections that others copy hand down, each read once: a template
// copied by thousands of objects is not read again for each. Variables read
// with it may hold views into it, so it must outlive them; it belongs to one
// Sections and one thread.
class Copies
{
public:
    Copies() = default;
    Copies(const Copies &) = delete;
    Copies &operator=(const Copies &) = delete;
    // What section s hands down to a section that copies it; null when s
    // has additions (what it hands down then depends on where the copy stands).
    const Variables *handedDown(const AsteriskConfig::Sections &sections, qint32 s);

private:
    std::unordered_map<qint32, std::unique_ptr<Variables>> m_known;
};

// The variables of section s once the whole file is read; copies, when
// given, reads each copied section once.
Variables of(const AsteriskConfig::Sections &sections, qsizetype s, Copies *copies = nullptr);
// The same into *into, whose earlier content goes (its room stays: one
// Variables read again for each of many sections allocates once).
void readInto(const AsteriskConfig::Sections &sections, qsizetype s, Variables *into, Copies *copies = nullptr);
// The variables of section s as they stood when line `cutoff` was read: its
// additions below that line not yet met.
Variables at(const AsteriskConfig::Sections &sections, qsizetype s, qsizetype cutoff);

// The last variable of that name (any letter case) of section s once the
// whole file is read, alone: what of(sections, s).last(name) gives, found by
// reading the section's lines from its end back to its bases, and stopping at
// the first that sets the name, unless a "+=" of that name is met (then the
// full reading decides).
Variables lastOnly(const AsteriskConfig::Sections &sections, qsizetype s, QByteArrayView name);

// Whether section s takes an addition "[name](+filter)" whose header is at
// line cutoff: with no filter any section that is no template; a filter is a
// list of "key=value" joined by "&", each a regular expression the name and
// the value of one of the section's variables must contain
// ("TEMPLATES=include|restrict" lets templates in).
bool fitsAddition(const AsteriskConfig::Sections &sections, qsizetype s, qsizetype cutoff, QByteArrayView filter);

// A value that names several things ("auth = 101-a, 101-b"): the names
// between the commas, without blanks around them, empty ones left out.
QList<QByteArrayView> commaList(QByteArrayView value);
// The same names, each handed to f(QByteArrayView) in order, with no list made.
template <typename F>
void forEachComma(QByteArrayView value, F &&f)
{
    while (!value.isEmpty()) {
        const qsizetype comma = value.indexOf(',');
        const QByteArrayView name = ConfigSyntax::strip(comma < 0 ? value : value.first(comma));
        if (!name.isEmpty())
            f(name);
        if (comma < 0)
            break;
        value = value.sliced(comma + 1);
    }
}

} // namespace Effective
