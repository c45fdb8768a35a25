// The picture reader: the older formats that the reader program decodes
// (by their mark; the name's extension lets a Macintosh PICT through too, a
// compound document is named as a FlashPix picture and an input whose header
// reads as a Targa picture's as one), and Qt's formats besides, read as a
// label reads them: inside a picture work (a label's open, a print run),
// whole and kept smaller, each in a work of its own. A picture that loads
// is reduced, turned and painted, as a picture element does.
#include <QImage>
#include <QPainter>

#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "platform/Bitmap.h"
#include "platform/PictureWork.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

namespace
{
// A Targa picture has no mark: a colour map of none, the format's or an
// application's type, and a kind of picture that is one of the six.
bool TargaHeader(const uint8_t* data, size_t size)
{
    return size >= 18 && (data[1] <= 1 || data[1] >= 128) && (data[2] & ~0x0B) == 0 && (data[2] & 3) != 0;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString name = QStringLiteral("picture.pct");
    if (size >= 4 && std::memcmp(data, "\xD0\xCF\x11\xE0", 4) == 0)
        name = QStringLiteral("picture.fpx");
    else if (TargaHeader(data, size))
        name = QStringLiteral("picture.tga");
    const QString path = WriteInput(data, size, name);
    CBitmap bitmap;
    QSize natural;
    {
        const CPictureWork work;
        if (bitmap.LoadKept(path, {}, &natural) != CBitmap::kLoadOk)
            return 0;
    }
    Require(
        bitmap.Width() > 0 && bitmap.Height() > 0 && qint64(bitmap.Width()) * bitmap.Height() <= CBitmap::kMaxPixels,
        "a loaded picture lies within the bound");
    Require(QSize(bitmap.Width(), bitmap.Height()) == natural, "a picture read whole is of its own size");
    {
        const CPictureWork work;
        CBitmap kept;
        QSize keptNatural;
        if (kept.LoadKept(
                path, [](QSize own) { return own / 3; }, &keptNatural)
            == CBitmap::kLoadOk)
            Require(keptNatural == natural && kept.Width() <= natural.width() && kept.Height() <= natural.height(),
                "a picture kept smaller is no larger than its own size");
    }
    bitmap.Reduce(CBitmap::kFloydSteinberg, 0);
    bitmap.Rotate(9000);
    QImage canvas(64, 64, QImage::Format_RGB32);
    QPainter painter(&canvas);
    bitmap.Paint(painter, CRect(0, 0, 64, 64), true);
    return 0;
}
