#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "model/Paper.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"

// Label bytes written by hand: little-endian integers and the archive's
// length-prefixed 8-bit strings.
class RecordBytes
{
public:
    RecordBytes& Int(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_bytes.append(b, 4);
        return *this;
    }
    RecordBytes& Ints(std::initializer_list<qint32> values)
    {
        for (qint32 v : values)
            Int(v);
        return *this;
    }
    RecordBytes& Str(const QByteArray& s)
    {
        m_bytes.append(char(s.size()));
        m_bytes.append(s);
        return *this;
    }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// A 203 dpi printer model, a 100 x 80 mm stock and a folder for pictures made
// in the test.
class PictureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        m_model.resolution = 203;
        for (int& flag : m_model.fontFlags)
            flag = 1;
        g_Printer.SetModel(&m_model);
        tagPAPERINFO stock = CPaper::BuiltInStock();
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
    }
    void TearDown() override
    {
        g_Printer.SetModel(nullptr);
        ResetLabelState();
    }

    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // A white picture with a black block in its top-left quarter, saved in
    // the format its name gives.
    QString MakePicture(const QString& name, int width, int height, const char* format = nullptr)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        const QString path = Path(name);
        if (name.endsWith(QLatin1String(".gif")))
            WriteFile(name, Gif(image));
        else
            EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }

    // Qt reads GIF but does not write it: a two-colour GIF written here, its
    // codes kept three bits wide by a clear code before every two pixels.
    static QByteArray Gif(const QImage& image)
    {
        const auto le16 = [](QByteArray& out, int v) {
            out.append(char(v & 0xFF));
            out.append(char((v >> 8) & 0xFF));
        };
        QByteArray out("GIF89a");
        le16(out, image.width());
        le16(out, image.height());
        out.append(QByteArray::fromHex("800000" "000000" "ffffff"));
        out.append(char(0x2C));
        le16(out, 0);
        le16(out, 0);
        le16(out, image.width());
        le16(out, image.height());
        out.append(char(0));
        out.append(char(2)); // the smallest code size: colours 0-3, clear 4, end 5
        QByteArray codes;
        quint32 bits = 0;
        int count = 0;
        const auto put = [&](int code) {
            bits |= quint32(code) << count;
            count += 3;
            while (count >= 8) {
                codes.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (n++ % 2 == 0)
                    put(4);
                put(qGray(image.pixel(x, y)) < 128 ? 0 : 1);
            }
        put(5);
        if (count > 0)
            codes.append(char(bits & 0xFF));
        for (qsizetype i = 0; i < codes.size(); i += 255) {
            const QByteArray block = codes.mid(i, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
        out.append(char(0x3B));
        return out;
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = Path(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    tagPRINTERDATA m_model;
    QTemporaryDir m_dir;
};
