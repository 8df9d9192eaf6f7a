#include "dialplan/gui/DialplanLexer.h"

#include "dialplan/DialplanRules.h"

#include <QGuiApplication>
#include <QPalette>

#include <Qsci/qsciscintilla.h>

#include <cstring>

using namespace DialplanSyntax;

namespace {
// The fold level every line has until styling says otherwise.
constexpr long kBodyLevel = QsciScintillaBase::SC_FOLDLEVELBASE;
} // namespace

DialplanLexer::DialplanLexer(const QFont &font, QObject *parent)
    : QsciLexerCustom(parent)
    , m_font(font)
{
    setDefaultFont(font);
}

const char *DialplanLexer::language() const
{
    return "Dialplan";
}

QString DialplanLexer::description(int style) const
{
    switch (style) {
    case Default:
        return QStringLiteral("Текст");
    case Comment:
        return QStringLiteral("Комментарий");
    case Keyword:
        return QStringLiteral("Ключевое слово");
    case Object:
        return QStringLiteral("Приложение");
    case Number:
        return QStringLiteral("Число");
    case Variable:
        return QStringLiteral("Переменная");
    case Dot:
        return QStringLiteral("Точка");
    default:
        return QString();
    }
}

QColor DialplanLexer::defaultColor(int style) const
{
    switch (style) {
    case Comment:
        return QColor(192, 192, 192); // silver
    case Keyword:
        return QColor(0, 0, 128);
    case Object:
        return QColor(0, 112, 112);
    case Number:
        // The nearest the toolkit has to the system's active-caption colour.
        return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    case Variable:
        return QColor(160, 0, 160);
    case Dot:
        return QColor(192, 0, 0);
    default:
        return QColor(Qt::black);
    }
}

QFont DialplanLexer::defaultFont(int style) const
{
    QFont font = m_font;
    font.setItalic(style == Comment);
    font.setBold(style == Keyword || style == Number);
    return font;
}

QColor DialplanLexer::defaultPaper(int) const
{
    return QColor(Qt::white);
}

void DialplanLexer::styleText(int start, int end)
{
    QsciScintilla *ed = editor();
    if (!ed || end <= start)
        return;
    // Whole lines, from the start of start's line to the end of end's line.
    const long firstLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start);
    const long lastLine = ed->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end - 1);
    const long from = ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, firstLine);
    const long to = lastLine + 1 < ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)
                        ? ed->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lastLine + 1)
                        : ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long length = to - from;
    if (length <= 0)
        return;
    // A pointer into the editor's own buffer: no copy of the text.
    const char *text = reinterpret_cast<const char *>(
        ed->SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), length));

    // Whether the line before ended inside a "/*" comment: its line end then
    // carries the comment style.
    bool inBlockComment =
        m_highlighting && from > 0 && ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, from - 1) == Comment;
    m_styles.fill(char(Default), length);
    char *styles = m_styles.data();

    // A new fold level is also reported as a marker change; nobody listens to
    // either here, and over a whole file the reports would cost more than the
    // styling. The editor itself still opens a fold whose header goes away.
    // Nor need the margin be repainted line by line: once, when done (during
    // a paint it is being painted anyway).
    const long mask = ed->SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    ed->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK,
                      mask & ~long(QsciScintillaBase::SC_MOD_CHANGEFOLD | QsciScintillaBase::SC_MOD_CHANGEMARKER));
    QWidget *view = ed->viewport();
    const bool holdUpdates = view->updatesEnabled() && !view->paintingActive();
    if (holdUpdates)
        view->setUpdatesEnabled(false);

    long line = firstLine;
    long lineStart = 0;
    for (;;) {
        long lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n' && text[lineEnd] != '\r')
            ++lineEnd;
        long next = lineEnd;
        if (next < length)
            next += text[next] == '\r' && next + 1 < length && text[next + 1] == '\n' ? 2 : 1;
        const QByteArrayView content(text + lineStart, lineEnd - lineStart);

        if (m_highlighting) {
            tokenizeLine(content, &inBlockComment, &m_tokens);
            for (const Token &t : std::as_const(m_tokens)) {
                if (t.style != Default)
                    std::memset(styles + lineStart + t.start, t.style, size_t(t.length));
            }
            if (inBlockComment)
                std::memset(styles + lineEnd, Comment, size_t(next - lineEnd));
        }

        // A section header opens a fold that the next header closes. Headers
        // sit one level below the others, so the lines between keep the
        // level every line starts with, and styling sets the headers' alone.
        const bool header = DialplanRules::opensSection(content);
        const long level = header ? (kBodyLevel - 1) | QsciScintillaBase::SC_FOLDLEVELHEADERFLAG : kBodyLevel;
        const long previous = ed->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, line);
        if (previous != level) {
            ed->SendScintilla(QsciScintillaBase::SCI_SETFOLDLEVEL, line, level);
            if ((previous & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG) && !header
                && !ed->SendScintilla(QsciScintillaBase::SCI_GETFOLDEXPANDED, line))
                m_unfolded.append(int(line));
        }

        if (next >= length)
            break;
        lineStart = next;
        ++line;
    }
    if (holdUpdates)
        view->setUpdatesEnabled(true);
    ed->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, mask);

    startStyling(int(from));
    ed->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(length), styles);

    // A folded header that is a header no more: its hidden lines come back,
    // or nothing could show them again.
    const long lineCount = ed->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    for (const int header : std::as_const(m_unfolded)) {
        ed->SendScintilla(QsciScintillaBase::SCI_SETFOLDEXPANDED, header, 1L);
        long last = header;
        while (last + 1 < lineCount && !ed->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, last + 1))
            ++last;
        if (last > header)
            ed->SendScintilla(QsciScintillaBase::SCI_SHOWLINES, static_cast<unsigned long>(header + 1), last);
    }
    m_unfolded.clear();
}
