#pragma once

// Photos of 4000 x 3000 pixels written by programs other than this one, as
// a camera's or an editor's are: grain over gradients or a plasma, in JPEG
// (quality 90) and in PNG of 8 bits a sample. Each is written once into the
// folder; the writers are Debian's ImageMagick, GraphicsMagick and Pillow
// (scripts/setup), and a photo whose writer is missing is not written.
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum class PhotoWriter { kImageMagick, kGraphicsMagick, kPillow };

inline QString PhotoWriterName(PhotoWriter writer)
{
    switch (writer) {
    case PhotoWriter::kImageMagick:
        return QStringLiteral("ImageMagick");
    case PhotoWriter::kGraphicsMagick:
        return QStringLiteral("GraphicsMagick");
    case PhotoWriter::kPillow:
        return QStringLiteral("Pillow");
    }
    return QString();
}

// Starts the writer of the photo at path in run; false when the writer is
// missing. format: "jpg" or "png".
inline bool StartOutsidePhoto(QProcess& run, const QString& path, PhotoWriter writer, const QString& format)
{
    const bool jpeg = format == QLatin1String("jpg");
    QString program;
    QStringList arguments;
    switch (writer) {
    case PhotoWriter::kImageMagick:
        // The system's own ImageMagick by its full name: a "convert" earlier
        // on the path may be something else.
        program = QStringLiteral("/usr/bin/convert-im6.q16");
        arguments = QStringList { "-size", "4000x3000", "gradient:#204080-#e0c060", "-attenuate", "0.6", "+noise",
            "Gaussian", "-depth", "8" };
        if (jpeg)
            arguments << "-quality"
                      << "90";
        arguments << path;
        break;
    case PhotoWriter::kGraphicsMagick:
        program = QStringLiteral("/usr/bin/gm");
        arguments = QStringList { "convert", "-size", "4000x3000", "plasma:fractal", "-depth", "8" };
        if (jpeg)
            arguments << "-quality"
                      << "90";
        arguments << path;
        break;
    case PhotoWriter::kPillow:
        program = QStringLiteral("/usr/bin/python3");
        arguments = QStringList { "-c",
            "import sys\n"
            "from PIL import Image\n"
            "size = (4000, 3000)\n"
            "grain = Image.effect_noise(size, 48)\n"
            "across = Image.linear_gradient('L').rotate(90).resize(size)\n"
            "down = Image.linear_gradient('L').resize(size)\n"
            "photo = Image.merge('RGB', (across, grain, down))\n"
            "photo.save(sys.argv[1], quality=90) if sys.argv[1].endswith('.jpg') else photo.save(sys.argv[1])\n",
            path };
        break;
    }
    if (!QFileInfo(program).isExecutable())
        return false;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(program, arguments);
    return true;
}

// The paths of the photos of the writers, each written once into the folder,
// all at the same time; each empty where its writer is missing or failed.
// format: "jpg" or "png".
inline QStringList WriteOutsidePhotos(const QString& folder, const QList<PhotoWriter>& writers, const QString& format)
{
    QStringList paths;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const PhotoWriter writer : writers) {
        paths << QDir(folder).filePath(PhotoWriterName(writer) + QLatin1Char('.') + format);
        runs.push_back(std::make_unique<QProcess>());
        if (!QFileInfo(paths.back()).isFile() && !StartOutsidePhoto(*runs.back(), paths.back(), writer, format))
            paths.back().clear();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        QProcess& run = *runs[i];
        if (run.state() != QProcess::NotRunning
            && (!run.waitForFinished(300000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0))
            paths[qsizetype(i)].clear();
        if (!QFileInfo(paths[qsizetype(i)]).isFile())
            paths[qsizetype(i)].clear();
    }
    return paths;
}

// The photo's path, or empty when its writer is missing or failed. format:
// "jpg" or "png".
inline QString WriteOutsidePhoto(const QString& folder, PhotoWriter writer, const QString& format)
{
    return WriteOutsidePhotos(folder, { writer }, format).value(0);
}
