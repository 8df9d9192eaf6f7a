#include "dialplan/gui/DialplanLexer.h"

#include <QGuiApplication>
#include <QPalette>

#include <Qsci/qsciscintilla.h>

#include <cstring>

using namespace DialplanSyntax;

namespace {
// Line state bit: the line ends inside an unclosed "/*" comment.
constexpr int kInBlockComment = 1;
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

    bool inBlockComment =
        firstLine > 0
        && (ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, firstLine - 1) & kInBlockComment) != 0;
    m_styles.fill(char(Default), length);
    char *styles = m_styles.data();

    long line = firstLine;
    long lineStart = 0;
    for (;;) {
        long lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n' && text[lineEnd] != '\r')
            ++lineEnd;
        long next = lineEnd;
        if (next < length)
            next += text[next] == '\r' && next + 1 < length && text[next + 1] == '\n' ? 2 : 1;

        tokenizeLine(QByteArrayView(text + lineStart, lineEnd - lineStart), &inBlockComment, &m_tokens);
        for (const Token &t : std::as_const(m_tokens))
            std::memset(styles + lineStart + t.start, t.style, size_t(t.length));
        if (inBlockComment)
            std::memset(styles + lineEnd, Comment, size_t(next - lineEnd));
        const int state = inBlockComment ? kInBlockComment : 0;
        if (ed->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, line) != state)
            ed->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line, state);

        if (next >= length)
            break;
        lineStart = next;
        ++line;
    }

    startStyling(int(from));
    ed->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(length), styles);
}
