// Writes the program's icon as the files of the hicolor icon theme:
//   vestaro_icon_files OUTDIR NAME
// makes OUTDIR/hicolor/scalable/apps/NAME.svg and the PNG sizes below. The
// pictures come from the same drawing code as the window's own icon.
#include "app/gui/Icons.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

bool writePng(const QString &themeDir, const QString &name, int size)
{
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(themeDir).arg(size);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        Icons::paint(painter, Icons::App, size);
    }
    return QDir().mkpath(dir) && image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool writeSvg(const QString &themeDir, const QString &name)
{
    const QString dir = themeDir + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(dir))
        return false;
    QSvgGenerator svg;
    svg.setFileName(dir + QLatin1Char('/') + name + QStringLiteral(".svg"));
    svg.setSize(QSize(32, 32));
    svg.setViewBox(QRect(0, 0, 32, 32));
    svg.setTitle(QStringLiteral("Vestaro"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    Icons::paint(painter, Icons::App, 32);
    return painter.end();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTDIR NAME\n", argv[0]);
        return 2;
    }
    const QString themeDir = QFile::decodeName(argv[1]) + QStringLiteral("/hicolor");
    const QString name = QFile::decodeName(argv[2]);
    bool ok = writeSvg(themeDir, name);
    for (int size : {48, 256})
        ok = writePng(themeDir, name, size) && ok;
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the icon files into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
