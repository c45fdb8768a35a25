// The reader program's look at a TIFF's or a WebP's header before Qt's reader
// decodes it (a WebP by its mark, any other input as a TIFF): every count,
// offset and size it reads comes from the input, and the look ends within
// the input without a fault, whatever it answers.
#include <QByteArray>
#include <QString>

#include "fuzz/FuzzSupport.h"
#include "platform/tablereader/QtPictureHeaders.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool webp = bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP";
    QString notRead;
    const PictureHeader header = webp ? CheckWebpHeader(bytes) : CheckTiffHeader(bytes, &notRead);
    Require(header == PictureHeader::kReadable || header == PictureHeader::kNotRead
            || header == PictureHeader::kBeyondBounds,
        "the look answers one of its answers");
    Require(notRead.isEmpty() || header == PictureHeader::kNotRead, "a reason comes only with a refusal");
    return 0;
}
