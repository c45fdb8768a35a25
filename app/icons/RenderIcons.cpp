// Draws each command picture and program icon of the resource file into PNG
// files at the sizes the programs show them, at build time: the programs then
// read small pictures instead of parsing and drawing SVG at every start.
// usage: quorvane_render_icons OUTPUT_FOLDER SIZES SVG...
//   SIZES: comma-separated pixel sizes, e.g. 16,24,32
//   each SVG gives OUTPUT_FOLDER/<name>-<size>.png for every size
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SIZES SVG...\n", argv[0]);
        return 2;
    }
    const QDir out(arguments[1]);
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(arguments[1]));
        return 1;
    }
    QList<int> sizes;
    for (const QString& size : arguments[2].split(QLatin1Char(','))) {
        bool ok = false;
        const int pixels = size.toInt(&ok);
        if (!ok || pixels <= 0 || pixels > 1024) {
            std::fprintf(stderr, "bad size %s\n", qPrintable(size));
            return 2;
        }
        sizes.append(pixels);
    }
    for (const QString& svg : arguments.mid(3)) {
        QSvgRenderer renderer(svg);
        if (!renderer.isValid()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(svg));
            return 1;
        }
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        for (int size : sizes) {
            QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter, QRectF(0, 0, size, size));
            painter.end();
            const QString path
                = out.filePath(QStringLiteral("%1-%2.png").arg(QFileInfo(svg).completeBaseName()).arg(size));
            if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    return 0;
}
