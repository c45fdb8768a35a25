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

#include <algorithm>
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

// The path of the writer's photo in the format ("jpg" or "png") in the
// folder, once it is written.
inline QString OutsidePhotoPath(const QString& folder, PhotoWriter writer, const QString& format)
{
    return QDir(folder).filePath(PhotoWriterName(writer) + QLatin1Char('.') + format);
}

// Starts the writer in run on one photo written in each of the formats, the
// PNG before the JPEG (whose quality would count for a PNG after it); false
// when the writer is missing.
inline bool StartOutsidePhoto(QProcess& run, const QString& folder, PhotoWriter writer, QStringList formats)
{
    std::stable_partition(formats.begin(), formats.end(), [](const QString& f) { return f != QLatin1String("jpg"); });
    QStringList paths;
    for (const QString& format : formats)
        paths << OutsidePhotoPath(folder, writer, format);
    // A Magick writes its image at each -write and at the end.
    const auto magickOutputs = [&] {
        QStringList outputs;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            if (formats[i] == QLatin1String("jpg"))
                outputs << "-quality"
                        << "90";
            if (i + 1 < paths.size())
                outputs << "-write";
            outputs << paths[i];
        }
        return outputs;
    };
    QString program;
    QStringList arguments;
    switch (writer) {
    case PhotoWriter::kImageMagick:
        // The system's own ImageMagick by its full name: a "convert" earlier
        // on the path may be something else.
        program = QStringLiteral("/usr/bin/convert-im6.q16");
        arguments = QStringList { "-size", "4000x3000", "gradient:#204080-#e0c060", "-attenuate", "0.6", "+noise",
                        "Gaussian", "-depth", "8" }
            + magickOutputs();
        break;
    case PhotoWriter::kGraphicsMagick:
        program = QStringLiteral("/usr/bin/gm");
        arguments = QStringList { "convert", "-size", "4000x3000", "plasma:fractal", "-depth", "8" } + magickOutputs();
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
                        "for path in sys.argv[1:]:\n"
                        "    photo.save(path, quality=90) if path.endswith('.jpg') else photo.save(path)\n" }
            + paths;
        break;
    }
    if (!QFileInfo(program).isExecutable())
        return false;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(program, arguments);
    return true;
}

// Writes the photos of the writers in the formats into the folder, each once:
// a writer writes its photo in every format at once, and the writers write
// at the same time. The writers that are missing or failed.
inline QList<PhotoWriter> WriteOutsidePhotos(
    const QString& folder, const QList<PhotoWriter>& writers, const QStringList& formats)
{
    QList<PhotoWriter> failed;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const PhotoWriter writer : writers) {
        QStringList missing;
        for (const QString& format : formats)
            if (!QFileInfo(OutsidePhotoPath(folder, writer, format)).isFile())
                missing << format;
        runs.push_back(std::make_unique<QProcess>());
        if (!missing.isEmpty() && !StartOutsidePhoto(*runs.back(), folder, writer, missing))
            failed << writer;
    }
    for (qsizetype i = 0; i < writers.size(); ++i) {
        QProcess& run = *runs[size_t(i)];
        bool written = run.state() == QProcess::NotRunning
            || (run.waitForFinished(300000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0);
        for (const QString& format : formats)
            written = written && QFileInfo(OutsidePhotoPath(folder, writers[i], format)).isFile();
        if (!written && !failed.contains(writers[i]))
            failed << writers[i];
    }
    return failed;
}

// The photo's path, or empty when its writer is missing or failed. format:
// "jpg" or "png".
inline QString WriteOutsidePhoto(const QString& folder, PhotoWriter writer, const QString& format)
{
    return WriteOutsidePhotos(folder, { writer }, { format }).isEmpty() ? OutsidePhotoPath(folder, writer, format)
                                                                         : QString();
}
