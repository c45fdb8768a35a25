// The program's own walk through a picture file before Qt's readers decode
// it (PNG, JPEG, BMP, GIF, ICO and CUR, told by their mark; any other input
// as a PNG, as a thumbnail is read). The parts it hands on lie within the
// file and follow each other; a file it reads whole it reads in part too,
// and what a first part of it declares is no larger than what the whole does.
#include <QByteArray>

#include "fuzz/FuzzSupport.h"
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
    PictureLayout whole;
    const PictureWalk walked = WalkPicture(format, bytes, true, whole);
    qsizetype end = 0;
    for (const PicturePart& part : whole.parts) {
        Require(part.length > 0 && part.offset >= end && part.offset + part.length <= bytes.size(),
            "each part lies in the file after the one before");
        end = part.offset + part.length;
    }
    if (walked != PictureWalk::kReadable)
        return 0;
    Require(whole.size.isValid(), "a file read whole has a size");
    PictureLayout first;
    Require(WalkPicture(format, bytes.left(bytes.size() / 2), false, first) == PictureWalk::kReadable,
        "what reads whole reads in part");
    Require(!first.size.isValid()
            || (first.size.width() <= whole.size.width() && first.size.height() <= whole.size.height()),
        "a first part declares no more than the whole");
    return 0;
}
