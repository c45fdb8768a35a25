// Damaged pictures of the formats the program decodes itself, read as a
// label reads them: inside a picture work (a label's open, a print run),
// whole and kept smaller. Each is refused with the load code of its row
// whatever the memory the program gets from the heap held before: the rows
// are read by a child process whose fresh heap memory is filled with a
// pattern (MALLOC_PERTURB_), as a long session's reused heap is, so that a
// value a decoder never set shows. A file found by fuzzing or reported
// becomes a file of tests/data/damaged and a row here.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QtEndian>

#include "model/ElementList.h"
#include "model/Image.h"
#include "model/SignData.h"
#include "platform/Bitmap.h"
#include "platform/PictureWork.h"
#include "tests/common/PictureLabel.h"
#include "tests/common/TestSupport.h"
#include "tests/model/PictureFixture.h"

namespace
{
struct DamagedPicture {
    QString what;
    QByteArray bytes;
    int code;
};

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A small picture of colour, in the format given.
QByteArray Small(const char* format)
{
    QImage image(24, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 15, (x + y) * 6));
    return Encoded(image, format);
}

// The bytes with one byte changed, at that distance from the first marker
// given.
QByteArray Changed(QByteArray bytes, const QByteArray& marker, int from, char value)
{
    const qsizetype at = bytes.indexOf(marker);
    if (at >= 0)
        bytes[at + from] = value;
    return bytes;
}

QByteArray Le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// An icon whose one entry is a bitmap of that many bits a pixel, 16 x 16.
QByteArray Icon(quint16 bits)
{
    QByteArray header = Le16(0) + Le16(1) + Le16(1);
    QByteArray entry = QByteArray::fromHex("10100000") + Le16(1) + Le16(bits);
    QByteArray info(40, '\0');
    qToLittleEndian<quint32>(40, info.data());
    qToLittleEndian<qint32>(16, info.data() + 4);
    qToLittleEndian<qint32>(32, info.data() + 8);
    qToLittleEndian<quint16>(1, info.data() + 12);
    qToLittleEndian<quint16>(bits, info.data() + 14);
    const QByteArray rows(16 * 16 * 4 + 16 * 4, '\x40');
    QByteArray size(4, '\0');
    qToLittleEndian<quint32>(quint32(info.size() + rows.size()), size.data());
    QByteArray offset(4, '\0');
    qToLittleEndian<quint32>(quint32(header.size() + entry.size() + 8), offset.data());
    return header + entry + size + offset + info + rows;
}

std::vector<DamagedPicture> DamagedPictures()
{
    const QByteArray jpeg = Small("JPEG");
    const QByteArray bmp = Small("BMP");
    return {
        // Qt's reader leaves the picture's format unset when the header
        // fails, and the read asked for it within a work.
        { QStringLiteral("a JPEG with a bogus Huffman table"),
            ReadFileBytes(TestDataPath(QStringLiteral("damaged/jpeg-huffman-table.jpg"))), CBitmap::kLoadBadFormat },
        { QStringLiteral("a JPEG whose quantisation table has no index there is"),
            Changed(jpeg, QByteArrayLiteral("\xFF\xDB"), 4, char(0x07)), CBitmap::kLoadBadFormat },
        { QStringLiteral("a JPEG whose Huffman table has no class there is"),
            Changed(jpeg, QByteArrayLiteral("\xFF\xC4"), 4, char(0x25)), CBitmap::kLoadBadFormat },
        { QStringLiteral("a JPEG whose frame names a sampling of nought"),
            Changed(jpeg, QByteArrayLiteral("\xFF\xC0"), 11, char(0x00)), CBitmap::kLoadBadFormat },
        { QStringLiteral("a bitmap of 7 bits a pixel"), Changed(bmp, QByteArrayLiteral("BM"), 28, char(7)),
            CBitmap::kLoadBadFormat },
        { QStringLiteral("a bitmap compressed in a way there is not"),
            Changed(bmp, QByteArrayLiteral("BM"), 30, char(9)), CBitmap::kLoadBadFormat },
        { QStringLiteral("an icon of 7 bits a pixel"), Icon(7), CBitmap::kLoadBadFormat },
        { QStringLiteral("a GIF whose screen and image are of no size"),
            QByteArrayLiteral("GIF89a") + Le16(0) + Le16(0) + QByteArray::fromHex("800000000000ffffff") + "\x2C"
                + Le16(0) + Le16(0) + Le16(0) + Le16(0) + QByteArray::fromHex("0002012c003b"),
            CBitmap::kLoadBadFormat },
    };
}

// The child's rows are read in a process of its own, its heap perturbed.
constexpr const char* kPerturbed = "QUORVANE_TEST_DAMAGED_PICTURES";
} // namespace

// Each row read in a child whose heap memory comes filled with a pattern
// (the two the report of the damaged JPEG gave): a crash, a row refused
// otherwise than expected, or a picture read fails the child.
TEST(DamagedPictures, EachIsRefusedInAWorkWhateverTheHeapHeld)
{
    for (const char* perturb : { "65", "190" }) {
        SCOPED_TRACE(perturb);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MALLOC_PERTURB_"), QLatin1String(perturb));
        env.insert(QLatin1String(kPerturbed), QStringLiteral("1"));
        QByteArray output;
        EXPECT_TRUE(RunTestsInChild(env, QStringLiteral("DamagedPicturesChild.DISABLED_EachIsRefusedInAWork"), output))
            << output.constData();
    }
}

// The child: each row inside a work of its own, whole and kept at a quarter
// of its sides; then a label that names them all opens without them, and
// one message names each.
class DamagedPicturesChild : public PictureFixture
{
};

TEST_F(DamagedPicturesChild, DISABLED_EachIsRefusedInAWork)
{
    if (!qEnvironmentVariableIsSet(kPerturbed))
        GTEST_SKIP() << "started by DamagedPictures.EachIsRefusedInAWorkWhateverTheHeapHeld";
    const CBitmap::KeepSize quarter = [](QSize natural) { return natural / 4; };
    QStringList files;
    for (const DamagedPicture& c : DamagedPictures()) {
        SCOPED_TRACE(c.what.toStdString());
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = WriteFile(QStringLiteral("damaged-%1").arg(files.size() + 1), c.bytes);
        files << path;
        for (const CBitmap::KeepSize& keep : { CBitmap::KeepSize(), quarter }) {
            const CPictureWork work;
            CBitmap bitmap;
            EXPECT_EQ(bitmap.LoadKept(path, keep), c.code) << (keep ? "kept smaller" : "whole");
            EXPECT_FALSE(bitmap.IsAllocated());
        }
    }

    const QString label = Path(QStringLiteral("damaged.labz"));
    ASSERT_TRUE(WritePictureLabel(label, files));
    MessageRecorder messages;
    CSignData document;
    ASSERT_TRUE(document.OnOpenDocument(label));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63004 });
    int pictures = 0;
    for (const auto& element : g_ElementList)
        if (const auto* picture = DynamicDowncast<CImage>(element.get())) {
            ++pictures;
            EXPECT_FALSE(picture->GetBitmap().IsAllocated()) << picture->m_path.toStdString();
            EXPECT_TRUE(messages.Messages()[0].text.contains(picture->m_path)) << picture->m_path.toStdString();
        }
    EXPECT_EQ(pictures, files.size());
}
