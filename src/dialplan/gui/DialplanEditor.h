#pragma once

#include "app/DisplayText.h"

#include <Qsci/qsciscintilla.h>

// The dialplan source editor: line numbers, bookmarks margin, fixed-pitch text.
// Text goes in and out as the file's bytes; line ends are never converted.
class DialplanEditor : public QsciScintilla
{
    Q_OBJECT
public:
    explicit DialplanEditor(QWidget *parent);

    // Shows the file's bytes (Windows-1251 content is shown as text and
    // remembered, so that the same bytes can be written back).
    void setFileBytes(const QByteArray &bytes);
    // The text as bytes of the file's encoding. False when a character cannot
    // be written in it: *refused names the first one (DisplayText::encode).
    bool fileBytes(QByteArray *bytes, QString *refused = nullptr) const;
    DisplayText::Encoding encoding() const { return m_encoding; }
    void clearText();

private:
    DisplayText::Encoding m_encoding = DisplayText::Encoding::Utf8;
};
