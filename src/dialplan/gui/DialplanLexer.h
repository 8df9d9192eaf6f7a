#pragma once

#include "dialplan/DialplanSyntax.h"

#include <QFont>
#include <QList>

#include <Qsci/qscilexercustom.h>

// Dialplan styling and folding for the source editor. The tokens come from the
// core tokenizer, so what is coloured here is what the core tests check. The
// editor keeps this lexer attached and switches the colours off and on: the
// folds by context come from here too, computed as the editor styles the text
// (the lines on screen, and those a fold or a jump needs).
class DialplanLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    DialplanLexer(const QFont &font, QObject *parent);

    // Off, every character gets the plain style.
    void setHighlighting(bool on) { m_highlighting = on; }
    bool highlighting() const { return m_highlighting; }

    const char *language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QColor defaultPaper(int style) const override;
    void styleText(int start, int end) override;

private:
    QFont m_font;
    bool m_highlighting = false;
    QList<DialplanSyntax::Token> m_tokens;
    QByteArray m_styles;
    QList<int> m_unfolded;
};
