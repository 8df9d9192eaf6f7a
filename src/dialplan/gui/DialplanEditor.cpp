#include "dialplan/gui/DialplanEditor.h"

#include <QFontDatabase>

DialplanEditor::DialplanEditor(QWidget *parent)
    : QsciScintilla(parent)
{
    setUtf8(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    setFont(font);
    // Margin 0: line numbers; margin 1: bookmarks.
    setMarginType(0, NumberMargin);
    setMarginLineNumbers(0, true);
    setMarginsFont(font);
    setMarginWidth(0, QStringLiteral("000000"));
    setMarginWidth(1, 18);
    setMarginSensitivity(1, true);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(240, 244, 255));
    setWrapMode(WrapNone);
    setReadOnly(true);
}

void DialplanEditor::setFileBytes(const QByteArray &bytes)
{
    m_encoding = DisplayText::detect(bytes);
    const QByteArray utf8 = m_encoding == DisplayText::Encoding::Utf8
                                ? bytes
                                : DisplayText::decode(bytes, m_encoding).toUtf8();
    const bool wasReadOnly = isReadOnly();
    setReadOnly(false);
    SendScintilla(SCI_CLEARALL);
    // Length-counted, so NUL bytes and line ends pass through unchanged.
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    setReadOnly(wasReadOnly);
    setCursorPosition(0, 0);
    setFirstVisibleLine(0);
}

bool DialplanEditor::fileBytes(QByteArray *bytes, QString *refused) const
{
    const int length = int(SendScintilla(SCI_GETLENGTH));
    QByteArray utf8(length + 1, '\0');
    SendScintilla(SCI_GETTEXT, static_cast<unsigned long>(length + 1), utf8.data());
    utf8.truncate(length);
    if (m_encoding == DisplayText::Encoding::Utf8) {
        *bytes = utf8;
        return true;
    }
    return DisplayText::encode(QString::fromUtf8(utf8), m_encoding, bytes, refused);
}

void DialplanEditor::clearText()
{
    const bool wasReadOnly = isReadOnly();
    setReadOnly(false);
    SendScintilla(SCI_CLEARALL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    setModified(false);
    setReadOnly(wasReadOnly);
}
