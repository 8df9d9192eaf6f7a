/*
 * Draws every icon in code rather than loading image files. paint draws a rounded tile in the id's
 * group colour with a vertical gradient, then a white glyph, all on a 32-unit grid scaled to the
 * requested size. pixmap renders each id and size once and keeps the result in a cache with no
 * eviction. icon gathers several cached sizes, plus extra large ones for App, and a washed-out
 * disabled variant. logo paints two centred lines of text on a transparent pixmap.
 */
#include "app/gui/Icons.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace Icons {

namespace {

QColor tileColor(Id id)
{
    // Ids in one case group share a tile colour.
    switch (id) {
    case AddNumber:
    case Ok:
    case AmiConnected:
        return QColor(46, 160, 67);
    case DeleteNumber:
    case Cancel:
    case AmiDisconnected:
        return QColor(207, 52, 52);
    case Search:
    case FindPanel:
    case Filter:
    case GoToContext:
        return QColor(38, 110, 200);
    case CheckBase:
    case Reload:
        return QColor(230, 140, 20);
    case MassEdit:
    case Export:
    case Save:
        return QColor(90, 90, 200);
    case EditMode:
    case Settings:
    case Config:
        return QColor(110, 110, 120);
    case CommandLine:
    case Terminal:
        return QColor(40, 40, 40);
    case ConfigCheck:
        return QColor(30, 140, 80);
    case History:
        return QColor(20, 140, 140);
    case Migrate:
        return QColor(160, 80, 170);
    case Login:
    case Phone:
    case Dialplan:
    case Info:
    case App:
        return QColor(83, 83, 255);
    }
    // Reached only for a value outside the listed ids.
    return Qt::gray;
}

// A handset beside the lines of a configuration file.
void drawAppGlyph(QPainter &p)
{
    // These lines use the pen the caller set, the white 3.2-unit pen from drawGlyph.
    for (const QLineF &line : {QLineF(17, 8, 25, 8), QLineF(19, 12.5, 25, 12.5), QLineF(21.5, 17, 25, 17)})
        p.drawLine(line);

    QPen handle(Qt::white, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(handle);
    QPainterPath body(QPointF(9.3, 10.5));
    body.cubicTo(QPointF(7.3, 16.5), QPointF(12.5, 24.5), QPointF(18.8, 23.6));
    p.drawPath(body);
    // The end pieces are filled, not stroked; paint's restore puts the pen and brush back.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Ear and mouth pieces, across the ends of the handle.
    for (const auto &[centre, angle] : {std::pair(QPointF(9, 9.8), 60.0), std::pair(QPointF(19.6, 23.6), -25.0)}) {
        // save and restore keep each translate and rotate from adding onto the next piece. The
        // rectangle is centred on the origin, so each piece turns about its own centre.
        p.save();
        p.translate(centre);
        p.rotate(angle);
        p.drawRoundedRect(QRectF(-4, -2.4, 8, 4.8), 2, 2);
        p.restore();
    }
}

// Glyphs are drawn on a 32 x 32 grid.
void drawGlyph(QPainter &p, Id id)
{
    QPen pen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // With no brush, closed paths such as Filter and EditMode are drawn as outlines.
    p.setBrush(Qt::NoBrush);
    switch (id) {
    case AddNumber:
        p.drawLine(QPointF(16, 8), QPointF(16, 24));
        p.drawLine(QPointF(8, 16), QPointF(24, 16));
        break;
    case DeleteNumber:
    case Cancel:
        p.drawLine(QPointF(10, 10), QPointF(22, 22));
        p.drawLine(QPointF(22, 10), QPointF(10, 22));
        break;
    case Search:
    case FindPanel:
        p.drawEllipse(QPointF(14, 14), 6, 6);
        p.drawLine(QPointF(18.5, 18.5), QPointF(25, 25));
        break;
    case CheckBase:
    case Ok: {
        QPainterPath path(QPointF(8, 17));
        path.lineTo(14, 23);
        path.lineTo(25, 9);
        p.drawPath(path);
        break;
    }
    case MassEdit:
        for (int y : {10, 16, 22}) {
            // With a round-cap pen, a point is drawn as a dot the pen's width across; Info's dot
            // works the same way.
            p.drawPoint(QPointF(9, y));
            p.drawLine(QPointF(13, y), QPointF(24, y));
        }
        break;
    case Filter: {
        QPainterPath path(QPointF(7, 9));
        path.lineTo(25, 9);
        path.lineTo(18, 17);
        path.lineTo(18, 24);
        path.lineTo(14, 22);
        path.lineTo(14, 17);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Migrate: // a box, an arrow out of it into another box
        p.drawRect(QRectF(5, 9, 8, 14));
        p.drawRect(QRectF(19, 9, 8, 14));
        p.drawLine(QPointF(10, 16), QPointF(23, 16));
        p.drawLine(QPointF(19, 12), QPointF(23, 16));
        p.drawLine(QPointF(19, 20), QPointF(23, 16));
        break;
    case Export:
        p.drawLine(QPointF(16, 7), QPointF(16, 19));
        p.drawLine(QPointF(11, 12), QPointF(16, 7));
        p.drawLine(QPointF(21, 12), QPointF(16, 7));
        p.drawLine(QPointF(8, 19), QPointF(8, 25));
        p.drawLine(QPointF(8, 25), QPointF(24, 25));
        p.drawLine(QPointF(24, 25), QPointF(24, 19));
        break;
    case Save:
        p.drawRoundedRect(QRectF(8, 8, 16, 16), 2, 2);
        p.drawLine(QPointF(12, 8), QPointF(12, 13));
        p.drawLine(QPointF(12, 13), QPointF(20, 13));
        p.drawLine(QPointF(20, 13), QPointF(20, 8));
        break;
    case EditMode: {
        QPainterPath path(QPointF(9, 23));
        path.lineTo(10, 19);
        path.lineTo(20, 9);
        path.lineTo(23, 12);
        path.lineTo(13, 22);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case GoToContext:
        p.drawLine(QPointF(8, 16), QPointF(23, 16));
        p.drawLine(QPointF(17, 10), QPointF(23, 16));
        p.drawLine(QPointF(17, 22), QPointF(23, 16));
        break;
    case AmiDisconnected:
    case AmiConnected:
        // A plug; closed contacts when connected.
        p.drawRoundedRect(QRectF(11, 12, 10, 8), 2, 2);
        p.drawLine(QPointF(16, 20), QPointF(16, 25));
        // Connected gives taller contacts, ending at 7 rather than 9.
        p.drawLine(QPointF(13, 12), QPointF(13, id == AmiConnected ? 7 : 9));
        p.drawLine(QPointF(19, 12), QPointF(19, id == AmiConnected ? 7 : 9));
        break;
    case CommandLine:
    case Terminal:
        p.drawLine(QPointF(8, 11), QPointF(14, 16));
        p.drawLine(QPointF(14, 16), QPointF(8, 21));
        p.drawLine(QPointF(16, 22), QPointF(24, 22));
        break;
    case History: {
        // A clock face whose rim turns back.
        p.drawArc(QRectF(8, 8, 16, 16), 120 * 16, 300 * 16);
        QPainterPath head(QPointF(7, 9));
        head.lineTo(9, 14);
        head.lineTo(13, 11);
        p.drawPath(head);
        p.drawLine(QPointF(16, 16), QPointF(16, 11));
        p.drawLine(QPointF(16, 16), QPointF(20, 18));
        break;
    }
    case Reload: {
        p.drawArc(QRectF(8, 8, 16, 16), 60 * 16, 280 * 16);
        QPainterPath head(QPointF(21, 6));
        head.lineTo(21, 12);
        head.lineTo(15, 11);
        p.drawPath(head);
        break;
    }
    case Settings:
    case Config:
        p.drawEllipse(QPointF(16, 16), 4, 4);
        // Eight teeth 45° apart, each running from radius 8 to 10, just outside the 7.5 rim drawn
        // after them.
        for (int a = 0; a < 8; ++a) {
            p.save();
            p.translate(16, 16);
            p.rotate(a * 45);
            p.drawLine(QPointF(0, -8), QPointF(0, -10));
            p.restore();
        }
        p.drawEllipse(QPointF(16, 16), 7.5, 7.5);
        break;
    case Login:
        p.drawEllipse(QPointF(16, 11), 4.5, 4.5);
        // Only the top half of the arc is drawn, so it reaches down to y 25 although its rectangle
        // ends at 32.
        p.drawArc(QRectF(8, 18, 16, 14), 0, 180 * 16);
        break;
    case Phone: {
        QPainterPath path(QPointF(10, 8));
        path.cubicTo(QPointF(7, 14), QPointF(16, 25), QPointF(24, 23));
        p.drawPath(path);
        p.drawLine(QPointF(10, 8), QPointF(13, 12));
        p.drawLine(QPointF(24, 23), QPointF(20, 19));
        break;
    }
    case Dialplan:
        p.drawEllipse(QPointF(10, 10), 2.5, 2.5);
        p.drawEllipse(QPointF(22, 16), 2.5, 2.5);
        p.drawEllipse(QPointF(10, 22), 2.5, 2.5);
        p.drawLine(QPointF(12.5, 11), QPointF(19.5, 15));
        p.drawLine(QPointF(12.5, 21), QPointF(19.5, 17));
        break;
    case Info:
        p.drawPoint(QPointF(16, 9));
        p.drawLine(QPointF(16, 14), QPointF(16, 24));
        break;
    case ConfigCheck: {
        // The lines of a file, the last ones ticked off.
        for (const QLineF &line : {QLineF(8, 8, 24, 8), QLineF(8, 13, 20, 13), QLineF(8, 18, 14, 18)})
            p.drawLine(line);
        QPainterPath tick(QPointF(15, 21));
        tick.lineTo(19, 25);
        tick.lineTo(26, 15);
        p.drawPath(tick);
        break;
    }
    case App:
        drawAppGlyph(p);
        break;
    }
}

QPixmap render(Id id, int size)
{
    QPixmap pm(size, size);
    // Transparent fill, so the tile's rounded corners show whatever lies behind.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, id, size);
    return pm;
}

} // namespace

void paint(QPainter &p, Id id, qreal size)
{
    // Saved and restored so the caller's painter comes back unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 32-unit grid onto size pixels; size 16 gives a scale of 0.5.
    p.scale(size / 32.0, size / 32.0);
    const QColor base = tileColor(id);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, base.lighter(125));
    g.setColorAt(1, base.darker(110));
    p.setPen(QPen(base.darker(140), 1));
    p.setBrush(g);
    // Inset by 1.5 so the 1-unit border stays inside the 32-unit square.
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    drawGlyph(p, id);
    p.restore();
}

QPixmap pixmap(Id id, int size)
{
    static QHash<quint64, QPixmap> cache;
    // The id fills the high 32 bits and the size the low 32, so distinct pairs never share a key.
    // Example: id 3, size 24 gives (3 << 32) | 24.
    const quint64 key = (quint64(id) << 32) | quint32(size);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, render(id, size));
    return *it;
}

QIcon icon(Id id)
{
    QIcon result;
    for (int size : {16, 24, 32, 48})
        result.addPixmap(pixmap(id, size));
    // Task bars and window switchers show the program's icon large.
    if (id == App) {
        for (int size : {64, 128, 256})
            result.addPixmap(pixmap(id, size));
    }
    // Disabled buttons should look disabled, not merely greyed by the style.
    QPixmap disabled = pixmap(id, 32);
    {
        QPainter p(&disabled);
        // SourceAtop tints only pixels that are already drawn, so the transparent corners stay
        // transparent.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(disabled.rect(), QColor(200, 200, 200, 170));
    }
    result.addPixmap(disabled, QIcon::Disabled);
    return result;
}

QPixmap logo(int width, int height)
{
    QPixmap pm(width, height);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f(QStringLiteral("DejaVu Sans"));
    // Title at half the height, at least 12 px; the subtitle below is a sixth, at least 9 px.
    // Example: height 90 gives a 45 px title in a band 64 px high and a 15 px subtitle in the 26
    // px band below it.
    f.setPixelSize(qMax(12, height / 2));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    const QRect r(0, 0, width, height * 2 / 3 + 4);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Vestaro"));
    QFont small = f;
    small.setBold(false);
    small.setPixelSize(qMax(9, height / 6));
    p.setFont(small);
    p.setPen(QColor(220, 220, 255));
    p.drawText(QRect(0, height * 2 / 3 + 4, width, height / 3 - 4), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("редактор конфигурации АТС"));
    return pm;
}

} // namespace Icons
