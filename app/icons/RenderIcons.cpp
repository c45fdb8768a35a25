// Draws each command picture and program icon of the resource file into PNG
// files at the sizes the programs show them, at build time: the programs then
// read small pictures instead of parsing and drawing SVG at every start.
// usage: quorvane_render_icons OUTPUT_FOLDER SIZES [--sheet NAME] SVG...
//   SIZES: comma-separated pixel sizes, e.g. 16,24,32
//   each SVG gives OUTPUT_FOLDER/<name>-<size>.png for every size; with
//   --sheet, the drawings of one size stand side by side in the order given
//   in OUTPUT_FOLDER/NAME-<size>.png instead, and OUTPUT_FOLDER/NAME.txt
//   lists their names in that order, one a line: a start then reads one
//   picture for all the buttons of a size.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "platform/png/UnfilteredPng.h"

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a runtime folder; without the session's, one of this run's,
    // removed at its end, so that a build leaves nothing in /tmp.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER SIZES [--sheet NAME] SVG...\n", argv[0]);
        return 2;
    }
    QStringList svgs = arguments.mid(3);
    QString sheet;
    if (svgs.size() >= 3 && svgs[0] == QLatin1String("--sheet")) {
        sheet = svgs[1];
        svgs = svgs.mid(2);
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
    std::vector<std::unique_ptr<QSvgRenderer>> renderers;
    for (const QString& svg : svgs) {
        auto renderer = std::make_unique<QSvgRenderer>(svg);
        if (!renderer->isValid()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(svg));
            return 1;
        }
        renderer->setAspectRatioMode(Qt::KeepAspectRatio);
        renderers.push_back(std::move(renderer));
    }
    auto write = [](const QImage& image, const QString& path) {
        QString why;
        if (WriteUnfilteredPng(image.convertToFormat(QImage::Format_ARGB32), path, &why))
            return true;
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(why));
        return false;
    };
    for (int size : sizes) {
        QImage row(sheet.isEmpty() ? size : size * int(svgs.size()), size, QImage::Format_ARGB32_Premultiplied);
        for (size_t i = 0; i < renderers.size(); ++i) {
            if (sheet.isEmpty() || i == 0)
                row.fill(Qt::transparent);
            QPainter painter(&row);
            const int left = sheet.isEmpty() ? 0 : int(i) * size;
            renderers[i]->render(&painter, QRectF(left, 0, size, size));
            painter.end();
            if (sheet.isEmpty()
                && !write(row,
                    out.filePath(
                        QStringLiteral("%1-%2.png").arg(QFileInfo(svgs[int(i)]).completeBaseName()).arg(size))))
                return 1;
        }
        if (!sheet.isEmpty() && !write(row, out.filePath(QStringLiteral("%1-%2.png").arg(sheet).arg(size))))
            return 1;
    }
    if (!sheet.isEmpty()) {
        QFile names(out.filePath(sheet + QStringLiteral(".txt")));
        if (!names.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(names.fileName()));
            return 1;
        }
        for (const QString& svg : svgs)
            names.write(QFileInfo(svg).completeBaseName().toUtf8() + '\n');
    }
    return 0;
}
