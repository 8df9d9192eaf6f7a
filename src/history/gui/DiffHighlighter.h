#pragma once

#include <QSyntaxHighlighter>

// Colours a unified diff: removed lines red, added lines green, hunk headers
// blue, the file headers grey and bold.
class DiffHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString &text) override;
};
