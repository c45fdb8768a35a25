// The program's own walk through a picture file before Qt's readers decode
// it (PNG, JPEG, BMP, GIF, ICO and CUR, told by their mark; any other input
// as a PNG, as a thumbnail is read), and the parts it hands on as the
// decoder reads them. The parts of the file lie within it and follow each
// other, a walk that reads declares a size, and the decoder's reading of the
// parts ends within what they hold.
#include <QBuffer>
#include <QByteArray>

#include "fuzz/FuzzSupport.h"
#include "platform/PicturePartsDevice.h"
#include "platform/PictureReader.h"
#include "platform/PictureWalk.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QByteArray format = InProcessPictureFormat(bytes.left(kPictureHeadSize));
    if (format.isEmpty())
        format = QByteArrayLiteral("png");
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    PictureLayout layout;
    const PictureWalk walked = WalkPicture(format, file, {}, layout);
    qint64 end = 0;
    for (const PicturePart& part : layout.parts) {
        if (part.kind == PicturePart::Kind::kOwn) {
            Require(!part.own.isEmpty() && part.own.size() <= 2, "the program's own bytes are a GIF's ends");
            continue;
        }
        Require(part.length > 0 && part.offset >= end && part.offset + part.length <= bytes.size(),
            "each part lies in the file after the one before");
        Require(part.kind == PicturePart::Kind::kFile || part.rows > 0, "a PNG's rows are some bytes");
        end = part.offset + part.length;
    }
    Require(!layout.transparentRgb16 || layout.decoder == "png", "only a PNG's walk takes a transparent colour");
    if (walked != PictureWalk::kReadable)
        return 0;
    Require(layout.size.isValid(), "a file that reads has a size");
    CPicturePartsDevice device(file, layout, {});
    char buffer[4096];
    qint64 read = 0;
    for (qint64 got; (got = device.read(buffer, sizeof buffer)) > 0;)
        read += got;
    Require(read <= device.size(), "the decoder reads no more than the parts hold");
    return 0;
}
