/*
 * Builds the dialplan editor on a QsciScintilla widget: the constructor sets the font, margins,
 * markers and indicator once and attaches the dialplan lexer for styling and folding. Text enters
 * through setFileBytes, which converts it to UTF-8 and sets m_loading so that onModified ignores
 * the load. After that, each real edit marks its lines in the change bar and restarts a zero-delay
 * timer that runs checkIncludes once the event loop is free. checkIncludes lays a squiggle
 * indicator over the include names that DialplanRules reports, and the mouse-dwell handler turns
 * that indicator into a hint. fileBytes converts the text back to the remembered encoding.
 */
#include "dialplan/gui/DialplanEditor.h"

#include "app/gui/EditorMenu.h"
#include "dialplan/DialplanRules.h"
#include "dialplan/gui/DialplanLexer.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

namespace {

// Margins, left to right.
constexpr int kBookmarkMargin = 0;
constexpr int kNumberMargin = 1;
constexpr int kChangeMargin = 2;
constexpr int kFoldMargin = 3;

// Change bar colours: yellow for lines changed since the load, green once they are saved.
const QColor kChangedColor(252, 233, 0);
const QColor kSavedColor(0, 176, 0);
const QColor kSelectionColor(128, 0, 0);
const QColor kMarginColor(236, 236, 236);
const QColor kBookmarkColor(0, 0, 160);

// A bookmark in the margin: its digit, white on blue.
QImage bookmarkImage(int n, const QFont &font)
{
    // 14 by 14 pixels to fit the 16-pixel bookmark margin; each bookmark's marker is defined from
    // its image once, in the constructor.
    QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBookmarkColor);
    painter.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 2, 2);
    QFont digitFont = font;
    digitFont.setBold(true);
    digitFont.setPixelSize(11);
    painter.setFont(digitFont);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(n));
    return image;
}

// "Courier New" 13 pixels high, or the nearest fixed-pitch font there is.
QFont editorFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Falls back to the system's fixed font when no fixed-pitch match for Courier New exists.
    if (!QFontInfo(font).fixedPitch())
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The editor looks fonts up by family name alone: give it the one found.
    font.setFamily(QFontInfo(font).family());
    // The editor takes sizes in points.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // 13 pixels as points: at 96 dots per inch, 13 × 72 / 96 = 9.75 points; 96 is assumed when
    // there is no screen.
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(13.0 * 72.0 / dpi);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// The digit of a bookmark key. Shift changes what a digit key reports, and
// differently in each keyboard layout (US and Russian are known here), so
// the key's position counts first where the platform tells it.
int bookmarkDigit(const QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const quint32 code = event->nativeScanCode(); // X keycodes 10..19: keys 1..9, 0
        // Keycode 10 gives (10 − 9) % 10 = 1 and 19 gives 10 % 10 = 0, following the key row 1..9,
        // 0.
        if (code >= 10 && code <= 19)
            return int((code - 9) % 10);
    }
    // Otherwise the shifted character is mapped back to its digit, US symbol and Russian one
    // alike: Shift+4 gives "$" in one layout and ";" in the other, both 4; any other key gives -1.
    switch (key) {
    case Qt::Key_Exclam:
        return 1;
    case Qt::Key_At:
    case Qt::Key_QuoteDbl:
        return 2;
    case Qt::Key_NumberSign:
    case 0x2116: // "№" in the Russian layout
        return 3;
    case Qt::Key_Dollar:
    case Qt::Key_Semicolon:
        return 4;
    case Qt::Key_Percent:
        return 5;
    case Qt::Key_AsciiCircum:
    case Qt::Key_Colon:
        return 6;
    case Qt::Key_Ampersand:
    case Qt::Key_Question:
        return 7;
    case Qt::Key_Asterisk:
        return 8;
    case Qt::Key_ParenLeft:
        return 9;
    case Qt::Key_ParenRight:
        return 0;
    default:
        return -1;
    }
}

} // namespace

DialplanEditor::DialplanEditor(QWidget *parent)
    : QsciScintilla(parent)
    , m_font(editorFont())
{
    setUtf8(true);
    setEolMode(EolWindows);
    SendScintilla(SCI_SETFONTQUALITY, SC_EFF_QUALITY_NON_ANTIALIASED);
    // Attached for good: with highlighting off it styles plain and still folds.
    m_lexer = new DialplanLexer(m_font, this);
    setLexer(m_lexer);

    setMarginType(kBookmarkMargin, SymbolMargin);
    setMarginWidth(kBookmarkMargin, 16);
    // Mask 0x3FF, bits 0 to 9: marker n is bookmark n, and the change markers 10 and 11 stay out
    // of this margin.
    setMarginMarkerMask(kBookmarkMargin, (1 << kBookmarks) - 1);
    for (int n = 0; n < kBookmarks; ++n)
        markerDefine(bookmarkImage(n, m_font), n);
    setMarginType(kNumberMargin, NumberMargin);
    setMarginLineNumbers(kNumberMargin, true);
    setMarginMarkerMask(kNumberMargin, 0);
    setMarginType(kChangeMargin, SymbolMargin);
    setMarginWidth(kChangeMargin, 5);
    // Only the two change markers show here.
    setMarginMarkerMask(kChangeMargin, (1 << ChangedMarker) | (1 << SavedMarker));
    markerDefine(FullRectangle, ChangedMarker);
    setMarkerBackgroundColor(kChangedColor, ChangedMarker);
    markerDefine(FullRectangle, SavedMarker);
    setMarkerBackgroundColor(kSavedColor, SavedMarker);
    setFolding(BoxedTreeFoldStyle, kFoldMargin);
    // Headers sit below the base fold level (see the lexer): their boxes are
    // the "mid" ones, which fall back to the plain boxes when empty.
    markerDefine(Invisible, SC_MARKNUM_FOLDEROPENMID);
    markerDefine(Invisible, SC_MARKNUM_FOLDEREND);
    setFoldMarginColors(kMarginColor, kMarginColor);

    setSelectionBackgroundColor(kSelectionColor);
    setSelectionForegroundColor(Qt::white);
    setBraceMatching(SloppyBraceMatch);
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(240, 244, 255));
    setWrapMode(WrapNone);
    setMarginsFont(m_font);
    setMarginsForegroundColor(QColor(96, 96, 96));
    setMarginsBackgroundColor(kMarginColor);
    setMatchedBraceForegroundColor(Qt::blue);
    setMatchedBraceBackgroundColor(QColor(200, 255, 200));
    setUnmatchedBraceForegroundColor(Qt::red);

    // The indicator number is kept so that checkIncludes and hintAt address the same indicator.
    m_includeIndicator = indicatorDefine(SquiggleIndicator);
    setIndicatorForegroundColor(Qt::red, m_includeIndicator);
    SendScintilla(SCI_SETMOUSEDWELLTIME, 400);
    m_includeTimer.setSingleShot(true);
    // With no delay the check runs once control returns to the event loop, so the many
    // modifications of one action, each restarting the timer, cost a single pass over the text.
    m_includeTimer.setInterval(0);
    connect(&m_includeTimer, &QTimer::timeout, this, &DialplanEditor::checkIncludes);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int, int linesAdded, int, int, int, int, int) {
                onModified(position, type, linesAdded);
            });
    connect(this, &QsciScintillaBase::SCN_DWELLSTART, this, &DialplanEditor::showHint);
    connect(this, &QsciScintillaBase::SCN_DWELLEND, this, [] { QToolTip::hideText(); });
    connect(this, &QsciScintilla::linesChanged, this, [this] {
        // A string of zeros one longer than the line count's digits, at least three: 99 lines give
        // "000", 1234 lines give "00000".
        setMarginWidth(kNumberMargin, QString(qMax(2, int(QString::number(lines()).size())) + 1, QLatin1Char('0')));
    });
    setMarginWidth(kNumberMargin, QStringLiteral("000"));

    EditorMenu::install(this);
    // The caller must allow editing; setFileBytes restores whatever read-only state it finds.
    setReadOnly(true);
}

void DialplanEditor::setHighlighting(bool on)
{
    // Skips the full restyle when nothing changes.
    if (on == isHighlighting())
        return;
    m_lexer->setHighlighting(on);
    // Everything is styled anew, the lines on screen first.
    SendScintilla(SCI_COLOURISE, 0L, 0L);
}

bool DialplanEditor::isHighlighting() const
{
    return m_lexer->highlighting();
}

void DialplanEditor::setFileBytes(const QByteArray &bytes)
{
    setFileBytes(bytes, DisplayText::detect(bytes));
}

void DialplanEditor::setFileBytes(const QByteArray &bytes, DisplayText::Encoding encoding)
{
    m_encoding = encoding;
    const QByteArray utf8 = toDocumentBytes(bytes);
    const bool wasReadOnly = isReadOnly();
    // Keeps onModified from marking lines or emitting textEdited for the load.
    m_loading = true;
    // The text can only be replaced while the editor is writable.
    setReadOnly(false);
    // A load is no step to undo: no copy of the text goes into the history.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_CLEARALL);
    // Length-counted, so NUL bytes and line ends pass through unchanged.
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.constData());
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    // -1 removes every marker: bookmarks and both change marks.
    SendScintilla(SCI_MARKERDELETEALL, -1);
    setModified(false);
    setReadOnly(wasReadOnly);
    m_loading = false;
    setCursorPosition(0, 0);
    setFirstVisibleLine(0);
    // Called directly because onModified did not start the timer during the load.
    checkIncludes();
}

QByteArray DialplanEditor::toDocumentBytes(const QByteArray &fileBytes) const
{
    // UTF-8 passes unchanged; any other encoding is decoded and turned into UTF-8.
    return m_encoding == DisplayText::Encoding::Utf8 ? fileBytes
                                                     : DisplayText::decode(fileBytes, m_encoding).toUtf8();
}

QByteArrayView DialplanEditor::documentBytes() const
{
    const auto *text = static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return QByteArrayView(text, SendScintilla(SCI_GETLENGTH));
}

bool DialplanEditor::fileBytes(QByteArray *bytes, QString *refused) const
{
    const QByteArrayView utf8 = documentBytes();
    if (m_encoding == DisplayText::Encoding::Utf8) {
        *bytes = utf8.toByteArray();
        return true;
    }
    // Other encodings go through QString, and DisplayText::encode decides whether every character
    // fits.
    return DisplayText::encode(QString::fromUtf8(utf8), m_encoding, bytes, refused);
}

void DialplanEditor::clearText()
{
    setFileBytes(QByteArray());
}

void DialplanEditor::onModified(int position, int type, int linesAdded)
{
    // Style, marker and fold changes arrive here too; only text insertions and deletions count,
    // and none during a load.
    if (m_loading || !(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)))
        return;
    const int first = int(SendScintilla(SCI_LINEFROMPOSITION, position));
    const int last = first + qMax(0, linesAdded);
    for (int line = first; line <= last; ++line)
        markChanged(line);
    m_includeTimer.start();
    Q_EMIT textEdited();
}

void DialplanEditor::markChanged(int line)
{
    // A saved line edited again turns from green back to yellow; the check keeps a line from
    // getting the changed marker twice.
    const long markers = SendScintilla(SCI_MARKERGET, line);
    if (markers & (1 << SavedMarker))
        markerDelete(line, SavedMarker);
    if (!(markers & (1 << ChangedMarker)))
        markerAdd(line, ChangedMarker);
}

void DialplanEditor::markSaved()
{
    for (int line = markerFindNext(0, 1 << ChangedMarker); line >= 0;
         line = markerFindNext(line + 1, 1 << ChangedMarker)) {
        markerDelete(line, ChangedMarker);
        markerAdd(line, SavedMarker);
    }
}

void DialplanEditor::toggleBookmark(int n)
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    const bool here = SendScintilla(SCI_MARKERGET, line) & (1 << n);
    // Removing bookmark n everywhere first keeps it on one line at most; pressing the keys on its
    // own line just takes it away.
    markerDeleteAll(n);
    if (!here)
        markerAdd(line, n);
}

int DialplanEditor::bookmarkLine(int n) const
{
    // The first line carrying marker n, or -1 when there is none.
    return int(SendScintilla(SCI_MARKERNEXT, 0, 1L << n));
}

void DialplanEditor::goToBookmark(int n)
{
    const int line = bookmarkLine(n);
    if (line < 0)
        return;
    ensureLineVisible(line);
    setCursorPosition(line, 0);
}

void DialplanEditor::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // Exactly Ctrl or Ctrl+Shift; with Alt or Meta added, or for keys that yield no digit, the key
    // goes to the editor as usual.
    if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        const int digit = bookmarkDigit(event);
        if (digit >= 0) {
            if (mods & Qt::ShiftModifier)
                toggleBookmark(digit);
            else
                goToBookmark(digit);
            event->accept();
            return;
        }
    }
    QsciScintilla::keyPressEvent(event);
}

void DialplanEditor::checkIncludes()
{
    // A direct call cancels a pending timed run.
    m_includeTimer.stop();
    SendScintilla(SCI_SETINDICATORCURRENT, m_includeIndicator);
    // The whole text is cleared first, so names that are now defined lose their underline.
    SendScintilla(SCI_INDICATORCLEARRANGE, 0, SendScintilla(SCI_GETLENGTH));
    for (const DialplanRules::Range &r : DialplanRules::unknownIncludes(documentBytes()))
        SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(r.start), long(r.length));
}

QString DialplanEditor::hintAt(int position) const
{
    // A nonzero value means the position lies inside an underlined include name.
    if (position >= 0 && SendScintilla(SCI_INDICATORVALUEAT, m_includeIndicator, position) != 0)
        return QStringLiteral("Контекст не найден");
    return QString();
}

void DialplanEditor::showHint(int position, int x, int y)
{
    const QString hint = hintAt(position);
    if (!hint.isEmpty())
        QToolTip::showText(viewport()->mapToGlobal(QPoint(x, y)), hint, viewport());
}
