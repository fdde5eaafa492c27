// Renders one icon template into PNG files of the given sizes; run by the
// build to make the built-in icon sets.
//
//   vesk-iconrender TEMPLATE OUTPUT_ROOT SUBPATH SIZES [KEY=COLOR ...]
//
// TEMPLATE is an SVG drawn on a 16 x 16 grid in which the colours are written
// as @KEY@; each KEY=COLOR argument replaces them. The picture for size N is
// written to OUTPUT_ROOT/NxN/SUBPATH. SIZES is a comma-separated list of N.
//
// The glyphs are drawn with their straight edges on the 16-unit grid, so a
// size that is a multiple of 16 keeps them sharp. Any other size gets the
// largest such multiple that fits, centred: a 22 px icon holds the 16 px
// glyph with 3 px of margin, as desktop icon themes draw their 22 px icons,
// rather than a glyph blurred by a scale of 1.375.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

namespace {
const int gridSize = 16;
const int supersampling = 4;

int fail(const QString &message)
{
    std::fprintf(stderr, "vesk-iconrender: %s\n", qPrintable(message));
    return 1;
}

QRect glyphRect(int size)
{
    const int glyph = size >= gridSize ? size / gridSize * gridSize : size;
    const int margin = (size - glyph) / 2;
    return QRect(margin, margin, glyph, glyph);
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        return fail(QStringLiteral("usage: vesk-iconrender TEMPLATE OUTPUT_ROOT SUBPATH SIZES [KEY=COLOR ...]"));
    }
    const QString templatePath = QFile::decodeName(argv[1]);
    const QString outputRoot = QFile::decodeName(argv[2]);
    const QString subPath = QFile::decodeName(argv[3]);
    const QStringList sizes = QString::fromLatin1(argv[4]).split(QLatin1Char(','), Qt::SkipEmptyParts);

    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("cannot read %1").arg(templatePath));
    }
    QByteArray svg = templateFile.readAll();
    for (int i = 5; i < argc; ++i) {
        const QByteArray assignment(argv[i]);
        const int equals = assignment.indexOf('=');
        if (equals <= 0) {
            return fail(QStringLiteral("bad colour assignment %1").arg(QString::fromLocal8Bit(assignment)));
        }
        svg.replace('@' + assignment.left(equals) + '@', assignment.mid(equals + 1));
    }
    const int leftOpen = svg.indexOf('@');
    if (leftOpen >= 0) {
        return fail(QStringLiteral("%1: no colour given for %2").arg(templatePath, QString::fromLatin1(svg.mid(leftOpen, 16))));
    }

    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        return fail(QStringLiteral("%1 is not a valid SVG picture").arg(templatePath));
    }

    for (const QString &sizeText : sizes) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size <= 0) {
            return fail(QStringLiteral("bad size %1").arg(sizeText));
        }
        // Drawn at several times the size and averaged down: the raster
        // engine's own antialiasing treats one-pixel strokes unevenly (a
        // diagonal comes out half grey over two pixels, or not smoothed at
        // all), while averaging gives each pixel its true coverage.
        QImage large(size * supersampling, size * supersampling, QImage::Format_ARGB32_Premultiplied);
        large.fill(Qt::transparent);
        QPainter painter(&large);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect glyph = glyphRect(size);
        renderer.render(&painter, QRect(glyph.topLeft() * supersampling, glyph.size() * supersampling));
        painter.end();
        const QImage image = large.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

        const QString fileName = QStringLiteral("%1/%2x%2/%3").arg(outputRoot).arg(size).arg(subPath);
        if (!QDir().mkpath(QFileInfo(fileName).absolutePath()) || !image.convertToFormat(QImage::Format_ARGB32).save(fileName, "PNG")) {
            return fail(QStringLiteral("cannot write %1").arg(fileName));
        }
    }
    return 0;
}
