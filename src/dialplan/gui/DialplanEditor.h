#pragma once

#include "app/DisplayText.h"

#include <QByteArrayView>
#include <QTimer>

#include <Qsci/qsciscintilla.h>

class DialplanLexer;

// The dialplan source editor: bookmarks, line numbers, a change bar and
// folding by context in the margin, dialplan highlighting that can be switched
// on and off, and a wavy underline under include lines that name a context the
// text does not define. Text goes in and out as the file's bytes; line ends are
// never converted.
class DialplanEditor : public QsciScintilla
{
    Q_OBJECT
public:
    enum Marker { ChangedMarker = 10, SavedMarker = 11 };
    static constexpr int kBookmarks = 10;

    explicit DialplanEditor(QWidget *parent);

    // Shows the file's bytes (Windows-1251 content is shown as text and
    // remembered, so that the same bytes can be written back). Clears the
    // undo history, the bookmarks and the change bar.
    void setFileBytes(const QByteArray &bytes);
    // The same, for bytes whose encoding is known already.
    void setFileBytes(const QByteArray &bytes, DisplayText::Encoding encoding);
    // The text as bytes of the file's encoding. False when a character cannot
    // be written in it: *refused names the first one (DisplayText::encode).
    bool fileBytes(QByteArray *bytes, QString *refused = nullptr) const;
    void clearText();
    DisplayText::Encoding encoding() const { return m_encoding; }

    // The editor's own bytes (UTF-8) without a copy; valid until the next change.
    QByteArrayView documentBytes() const;
    // Bytes taken from the file, in the editor's own form.
    QByteArray toDocumentBytes(const QByteArray &fileBytes) const;

    void setHighlighting(bool on);
    bool isHighlighting() const;

    // Ctrl+Shift+digit sets bookmark n on the caret's line (or takes it away
    // when it is there already); Ctrl+digit goes to it.
    void toggleBookmark(int n);
    void goToBookmark(int n);
    int bookmarkLine(int n) const;

    // Lines changed since loading turn green once saved.
    void markSaved();

    // Underlines include lines that name no context of the text. Runs by
    // itself after each change; public for whoever needs it done now.
    void checkIncludes();
    // The hint shown when the mouse rests on a position.
    QString hintAt(int position) const;

Q_SIGNALS:
    // The user changed the text (not a load).
    void textEdited();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void onModified(int position, int type, int linesAdded);
    void markChanged(int line);
    void showHint(int position, int x, int y);

    DialplanLexer *m_lexer;
    QFont m_font;
    DisplayText::Encoding m_encoding = DisplayText::Encoding::Utf8;
    bool m_loading = false;
    int m_includeIndicator = -1;
    QTimer m_includeTimer;
};
