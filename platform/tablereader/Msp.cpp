// Microsoft Paint pictures: one bit a pixel, set bits white. Version 1 holds
// its rows as they are; version 2 a map of each row's coded size after the
// header, then the rows run-length coded.
#include <QtEndian>

#include <vector>

#include "platform/tablereader/PictureBounds.h"
#include "platform/tablereader/TableReaders.h"

namespace
{
constexpr int kMspHeaderSize = 32;

quint16 Word(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// One version 2 row into its bytes: a run type of 0 is a count and a byte
// repeated that many times, any other run type the count of bytes that follow
// as they are. A run beyond the row's width is cut at its end.
bool DecodeRow(const uchar* in, qsizetype size, uchar* row, qsizetype rowBytes)
{
    qsizetype at = 0, out = 0;
    while (at < size) {
        const int type = in[at++];
        if (type == 0) {
            if (size - at < 2)
                return false;
            const int count = in[at];
            const uchar value = in[at + 1];
            at += 2;
            for (int i = 0; i < count && out < rowBytes; ++i)
                row[out++] = value;
        } else {
            if (size - at < type)
                return false;
            for (int i = 0; i < type && out < rowBytes; ++i)
                row[out++] = in[at + i];
            at += type;
        }
    }
    return true;
}
} // namespace

bool WriteMspPicture(const QString& path, CDbTableStreamWriter& out, QString& error)
{
    error = PictureReadError(path);
    const QByteArray file = ReadPictureFile(path);
    if (file.size() < kMspHeaderSize)
        return false;
    const bool version1 = file.startsWith("DanM");
    if (!version1 && !file.startsWith("LinS"))
        return false;
    quint16 check = 0;
    for (int i = 0; i < kMspHeaderSize; i += 2)
        check ^= Word(file, i);
    if (check != 0)
        return false;
    const int width = Word(file, 4), height = Word(file, 6);
    if (width == 0 || height == 0)
        return false;
    if (!PictureWithinBound(width, height)) {
        error = PictureTooLargeError();
        return false;
    }

    const qsizetype rowBytes = (width + 7) / 8;
    std::vector<uchar> bits(size_t(rowBytes) * size_t(height), 0xFF);
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    if (version1) {
        if (file.size() - kMspHeaderSize < rowBytes * height)
            return false;
        std::copy(data + kMspHeaderSize, data + kMspHeaderSize + rowBytes * height, bits.begin());
    } else {
        const qsizetype mapEnd = kMspHeaderSize + qsizetype(height) * 2;
        if (file.size() < mapEnd)
            return false;
        qsizetype at = mapEnd;
        for (int y = 0; y < height; ++y) {
            const qsizetype size = Word(file, kMspHeaderSize + qsizetype(y) * 2);
            if (file.size() - at < size || !DecodeRow(data + at, size, bits.data() + y * rowBytes, rowBytes))
                return false;
            at += size;
        }
    }

    std::vector<uchar> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const uchar* row = bits.data() + y * rowBytes;
        uchar* pixel = rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x, pixel += 3)
            pixel[0] = pixel[1] = pixel[2] = (row[x / 8] & (0x80 >> (x % 8))) ? 0xFF : 0x00;
    }
    out.Picture(width, height, rgb.data());
    return out.IsGood();
}
