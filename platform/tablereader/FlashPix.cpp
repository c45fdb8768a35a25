// FlashPix pictures: a compound document whose first image object ("Data
// Object Store 000001") describes its resolutions in the "Image Contents"
// property set; each resolution's header stream lists the tiles of 64 by 64
// pixels in its data stream, each stored as it is, as one colour or in JPEG
// (with its tables in the tile or shared in the property set). The highest
// resolution is read. Only monochrome and NIF RGB pixels, interleaved, one
// byte a channel, are taken; a file in another colour space (PhotoYCC, with
// opacity) is refused rather than shown in wrong colours.
#include <QByteArray>
#include <QHash>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>
#include <jpeglib.h>

#include "platform/tablereader/PictureBounds.h"
#include "platform/tablereader/TableReaders.h"

namespace
{
constexpr int kTile = 64;
// The property set's preamble before the first section's table, and the one
// that the subimage header stream starts with.
constexpr int kPropertySetHeader = 28;
constexpr quint32 kNumberOfResolutions = 0x01000000;
constexpr quint32 kHighestWidth = 0x01000002;
constexpr quint32 kHighestHeight = 0x01000003;
constexpr quint32 kSubimageColour = 0x02000002;
constexpr quint32 kSubimageNumericalFormat = 0x02000003;
constexpr quint32 kJpegTables = 0x03000001;
constexpr quint32 kVtUi1 = 17, kVtI2 = 2, kVtI4 = 3, kVtUi2 = 18, kVtUi4 = 19, kVtBlob = 65;
constexpr quint32 kColourSpaceMonochrome = 1, kColourSpaceNifRgb = 3;
constexpr quint32 kTileRaw = 0, kTileSingleColour = 1, kTileJpeg = 2;
// The largest stream read whole: a property set or tile table, and the data.
constexpr qint64 kMaxSmallStream = 16LL * 1024 * 1024;

quint32 U32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

struct Unref {
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GsfOwned = std::unique_ptr<T, Unref>;

// The container's streams and storages are both of its input kind; a
// storage is the one that can have children.
bool IsStorage(GsfInput* input)
{
    return input && GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

bool IsStream(GsfInput* input)
{
    return input && !IsStorage(input);
}

GsfOwned<GsfInput> Child(GsfInput* storage, const char* name)
{
    if (!IsStorage(storage))
        return nullptr;
    return GsfOwned<GsfInput>(gsf_infile_child_by_name(GSF_INFILE(storage), name));
}

// A stream's bytes, when it is a stream and no longer than the bound.
bool ReadStream(GsfInput* stream, qint64 bound, QByteArray& bytes)
{
    if (!IsStream(stream))
        return false;
    const gsf_off_t size = gsf_input_size(stream);
    if (size < 0 || size > bound)
        return false;
    bytes.resize(qsizetype(size));
    return size == 0 || gsf_input_read(stream, size_t(size), reinterpret_cast<guint8*>(bytes.data())) != nullptr;
}

// The first section of a property set: each property's type and value bytes
// (a number's bytes, a blob's contents).
struct Property {
    quint32 type = 0;
    QByteArray value;
};

bool ReadPropertySet(const QByteArray& set, QHash<quint32, Property>& properties)
{
    if (set.size() < kPropertySetHeader + 20 || qFromLittleEndian<quint16>(set.constData()) != 0xFFFE
        || U32(set, 24) < 1)
        return false;
    const quint32 section = U32(set, kPropertySetHeader + 16);
    if (section > quint32(set.size()) - 8)
        return false;
    const quint32 sectionSize = U32(set, section);
    const quint32 count = U32(set, section + 4);
    if (sectionSize < 8 || sectionSize > quint32(set.size()) - section || count > (sectionSize - 8) / 8)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 id = U32(set, section + 8 + i * 8);
        const quint32 at = U32(set, section + 12 + i * 8);
        if (at > sectionSize - 4)
            return false;
        const quint32 start = section + at;
        Property p;
        p.type = U32(set, start);
        const quint32 left = sectionSize - at - 4;
        if (p.type == kVtBlob) {
            if (left < 4 || U32(set, start + 4) > left - 4)
                return false;
            p.value = set.mid(start + 8, U32(set, start + 4));
        } else {
            p.value = set.mid(start + 4, std::min<quint32>(left, 4));
        }
        properties.insert(id, p);
    }
    return true;
}

bool Number(const QHash<quint32, Property>& properties, quint32 id, quint32& value)
{
    const auto it = properties.find(id);
    if (it == properties.end() || it->value.size() < 4)
        return false;
    switch (it->type) {
    case kVtUi1:
        value = quint8(it->value[0]);
        return true;
    case kVtI2:
    case kVtUi2:
        value = qFromLittleEndian<quint16>(it->value.constData());
        return true;
    case kVtI4:
    case kVtUi4:
        value = U32(it->value, 0);
        return true;
    default:
        return false;
    }
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegSilent(j_common_ptr, int) { }

// One JPEG tile into 64 x 64 pixels of the given channels; internal colour
// conversion says that the coder stored YCbCr for RGB. No object with a
// destructor lives in here, for the jump out of the library.
bool DecodeJpegTile(const uchar* data, size_t size, int channels, bool converted, uchar* tile)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegSilent;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width != kTile || info.image_height != kTile
        || info.num_components != channels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (channels == 3) {
        info.jpeg_color_space = converted ? JCS_YCbCr : JCS_RGB;
        info.out_color_space = JCS_RGB;
    } else {
        info.jpeg_color_space = JCS_GRAYSCALE;
        info.out_color_space = JCS_GRAYSCALE;
    }
    jpeg_start_decompress(&info);
    if (info.output_width != kTile || info.output_height != kTile || info.output_components != channels) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = tile + size_t(info.output_scanline) * kTile * size_t(channels);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            jpeg_destroy_decompress(&info);
            return false;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

enum class FpxOutcome { Picture, TooLarge, Failed };

FpxOutcome ReadFlashPix(GsfInfile* root, std::vector<uchar>& rgb, int& width, int& height)
{
    GsfOwned<GsfInput> image(gsf_infile_child_by_name(root, "Data Object Store 000001"));
    QByteArray contentsBytes;
    QHash<quint32, Property> contents;
    if (!ReadStream(Child(image.get(), "\005Image Contents").get(), kMaxSmallStream, contentsBytes)
        || !ReadPropertySet(contentsBytes, contents))
        return FpxOutcome::Failed;
    quint32 resolutions = 0, highestWidth = 0, highestHeight = 0;
    if (!Number(contents, kNumberOfResolutions, resolutions) || resolutions < 1 || resolutions > 256
        || !Number(contents, kHighestWidth, highestWidth) || !Number(contents, kHighestHeight, highestHeight))
        return FpxOutcome::Failed;
    if (!PictureWithinBound(highestWidth, highestHeight))
        return FpxOutcome::TooLarge;

    // The highest resolution is the last; its colour is the subimage's.
    const quint32 index = resolutions - 1;
    quint32 format = 0;
    if (Number(contents, kSubimageNumericalFormat | (index << 16), format) && format != kVtUi1)
        return FpxOutcome::Failed;
    const auto colour = contents.find(kSubimageColour | (index << 16));
    if (colour == contents.end() || colour->type != kVtBlob || colour->value.size() < 12)
        return FpxOutcome::Failed;
    const quint32 channels = U32(colour->value, 4);
    if ((channels != 1 && channels != 3) || colour->value.size() < qsizetype(8 + 4 * channels))
        return FpxOutcome::Failed;
    const quint32 space = channels == 1 ? kColourSpaceMonochrome : kColourSpaceNifRgb;
    for (quint32 c = 0; c < channels; ++c)
        if ((U32(colour->value, 8 + 4 * c) & 0x7FFFFFFF) != ((space << 16) | c))
            return FpxOutcome::Failed;

    const QByteArray name = QStringLiteral("Resolution %1").arg(index, 4, 10, QLatin1Char('0')).toLatin1();
    GsfOwned<GsfInput> resolution(Child(image.get(), name.constData()));
    QByteArray header;
    if (!ReadStream(Child(resolution.get(), "Subimage 0000 Header").get(), kMaxSmallStream, header)
        || header.size() < kPropertySetHeader + 36)
        return FpxOutcome::Failed;
    const qint64 w = U32(header, kPropertySetHeader + 4), h = U32(header, kPropertySetHeader + 8);
    const quint32 tiles = U32(header, kPropertySetHeader + 12);
    const quint32 tableOffset = U32(header, kPropertySetHeader + 28);
    const quint32 entrySize = U32(header, kPropertySetHeader + 32);
    if (w != highestWidth || h != highestHeight)
        return FpxOutcome::Failed;
    if (U32(header, kPropertySetHeader + 16) != kTile || U32(header, kPropertySetHeader + 20) != kTile
        || U32(header, kPropertySetHeader + 24) != channels || entrySize < 16 || entrySize > 1024)
        return FpxOutcome::Failed;
    const qint64 across = (w + kTile - 1) / kTile, down = (h + kTile - 1) / kTile;
    if (qint64(tiles) != across * down || tableOffset > quint32(header.size()) - kPropertySetHeader
        || qint64(header.size()) - kPropertySetHeader - tableOffset < qint64(tiles) * entrySize)
        return FpxOutcome::Failed;

    GsfOwned<GsfInput> data(Child(resolution.get(), "Subimage 0000 Data"));
    if (!IsStream(data.get()))
        return FpxOutcome::Failed;
    const gsf_off_t dataSize = gsf_input_size(data.get());

    width = int(w);
    height = int(h);
    rgb.assign(size_t(w) * size_t(h) * 3, 0xFF);
    std::vector<uchar> tile(size_t(kTile) * kTile * channels);
    QByteArray bytes;
    for (quint32 t = 0; t < tiles; ++t) {
        const qsizetype entry = kPropertySetHeader + qsizetype(tableOffset) + qsizetype(t) * entrySize;
        const quint32 offset = U32(header, entry), size = U32(header, entry + 4);
        const quint32 compression = U32(header, entry + 8), subtype = U32(header, entry + 12);
        if (compression == kTileSingleColour) {
            for (size_t i = 0; i < tile.size(); ++i)
                tile[i] = uchar(subtype >> (8 * (i % channels)));
        } else if (compression == kTileRaw || compression == kTileJpeg) {
            if (gsf_off_t(offset) > dataSize || gsf_off_t(size) > dataSize - gsf_off_t(offset)
                || size > kMaxSmallStream)
                return FpxOutcome::Failed;
            bytes.resize(size);
            if (size > 0
                && (gsf_input_seek(data.get(), offset, G_SEEK_SET)
                    || !gsf_input_read(data.get(), size, reinterpret_cast<guint8*>(bytes.data()))))
                return FpxOutcome::Failed;
            if (compression == kTileRaw) {
                if (size_t(size) < tile.size())
                    return FpxOutcome::Failed;
                std::copy(bytes.constBegin(), bytes.constBegin() + qsizetype(tile.size()), tile.begin());
            } else {
                // Only channels interleaved in one scan; the tables, when
                // shared, stand before the tile's own stream.
                if ((subtype & 0xFF) != 0)
                    return FpxOutcome::Failed;
                const bool converted = ((subtype >> 16) & 0xFF) != 0;
                const quint32 table = subtype >> 24;
                QByteArray stream = bytes;
                if (table != 0) {
                    const auto tables = contents.find(kJpegTables | (table << 16));
                    if (tables == contents.end() || tables->type != kVtBlob || tables->value.size() < 4
                        || !tables->value.endsWith("\xFF\xD9") || !bytes.startsWith("\xFF\xD8"))
                        return FpxOutcome::Failed;
                    stream = tables->value.chopped(2) + bytes.mid(2);
                }
                if (!DecodeJpegTile(reinterpret_cast<const uchar*>(stream.constData()), size_t(stream.size()),
                        int(channels), converted, tile.data()))
                    return FpxOutcome::Failed;
            }
        } else {
            return FpxOutcome::Failed;
        }
        const qint64 left = (t % across) * kTile, top = (t / across) * kTile;
        for (qint64 y = 0; y < kTile && top + y < h; ++y)
            for (qint64 x = 0; x < kTile && left + x < w; ++x) {
                const uchar* in = tile.data() + (y * kTile + x) * channels;
                uchar* out = rgb.data() + ((top + y) * w + left + x) * 3;
                out[0] = in[0];
                out[1] = in[channels == 3 ? 1 : 0];
                out[2] = in[channels == 3 ? 2 : 0];
            }
    }
    return FpxOutcome::Picture;
}
} // namespace

bool WriteFlashPixPicture(const QString& path, CDbTableStreamWriter& out, QString& error)
{
    error = PictureReadError(path);
    const QByteArray file = ReadPictureFile(path);
    if (!file.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return false;
    GsfOwned<GsfInput> input(
        gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()), file.size(), FALSE));
    if (!input)
        return false;
    GsfOwned<GsfInfile> root(gsf_infile_msole_new(input.get(), nullptr));
    if (!root)
        return false;
    std::vector<uchar> rgb;
    int width = 0, height = 0;
    switch (ReadFlashPix(root.get(), rgb, width, height)) {
    case FpxOutcome::TooLarge:
        error = PictureTooLargeError();
        return false;
    case FpxOutcome::Failed:
        return false;
    case FpxOutcome::Picture:
        break;
    }
    out.Picture(width, height, rgb.data());
    return out.IsGood();
}
