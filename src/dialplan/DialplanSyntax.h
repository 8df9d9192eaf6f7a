#pragma once

#include <QByteArrayView>
#include <QList>

// How the dialplan editor colours a line. Words break at blanks and at the
// characters that separate the parts of a dialplan line (, ( ) / | = > : ; " [ ]),
// so that "exten => 100,1,Dial(SIP/${EXTEN})" yields the words "exten", "100",
// "1", "Dial" and "SIP", the key word "=>" and the variable "${EXTEN}".
// Key words and applications match whole words in any letter case.
namespace DialplanSyntax {

enum Style : int {
    Default = 0, // blanks, separators and words of no other kind
    Comment,     // ";" and "//" to the end of the line, "/* ... */"
    Keyword,     // exten, include, context, "=>", "#include" at the start of a line
    Object,      // the applications a dialplan line runs: Dial, Goto, Playback...
    Number,      // a word of digits only
    Variable,    // ${...}, $[...], $name
    Dot,         // a dot stands as a token of its own
    StyleCount
};

struct Token {
    int start;
    int length;
    Style style;
};

// Splits one line (without its line end) into tokens that cover it without
// gaps. *inBlockComment carries an unclosed "/*" from one line to the next:
// pass false for the first line of a text. Tokens are appended to *tokens after
// clearing it, so one list can serve line after line without reallocating.
void tokenizeLine(QByteArrayView line, bool *inBlockComment, QList<Token> *tokens);

} // namespace DialplanSyntax
