/*
 * Colours each line of a diff by its leading characters, putting one format over the whole line.
 */
#include "history/gui/DiffHighlighter.h"

void DiffHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat format;
    // File headers are tested first, because "+++" and "---" would otherwise match the single '+'
    // and '-' cases below.
    if (text.startsWith(QLatin1String("+++")) || text.startsWith(QLatin1String("---"))
        || text.startsWith(QLatin1String("diff ")) || text.startsWith(QLatin1String("index "))) {
        format.setForeground(QColor(90, 90, 90));
        format.setFontWeight(QFont::Bold);
    } else if (text.startsWith(QLatin1Char('+'))) {
        format.setForeground(QColor(0, 110, 0));
        format.setBackground(QColor(225, 245, 225));
    } else if (text.startsWith(QLatin1Char('-'))) {
        format.setForeground(QColor(170, 0, 0));
        format.setBackground(QColor(250, 225, 225));
    } else if (text.startsWith(QLatin1String("@@"))) {
        format.setForeground(QColor(30, 80, 180));
    } else {
        // Context lines keep the default format.
        return;
    }
    setFormat(0, int(text.size()), format);
}
