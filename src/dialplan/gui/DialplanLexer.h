#pragma once

#include "dialplan/DialplanSyntax.h"

#include <QFont>
#include <QList>

#include <Qsci/qscilexercustom.h>

// Dialplan highlighting for the source editor; the tokens come from the core
// tokenizer, so what is coloured here is what the core tests check.
class DialplanLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    DialplanLexer(const QFont &font, QObject *parent);

    const char *language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QColor defaultPaper(int style) const override;
    void styleText(int start, int end) override;

private:
    QFont m_font;
    QList<DialplanSyntax::Token> m_tokens;
    QByteArray m_styles;
};
