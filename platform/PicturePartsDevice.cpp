#include "platform/PicturePartsDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/PngRowsStream.h"

CPicturePartsDevice::CPicturePartsDevice(QIODevice& file, const PictureLayout& layout, std::function<bool()> over)
    : m_file(file)
    , m_parts(layout.parts)
    , m_over(std::move(over))
{
    for (const PicturePart& part : m_parts) {
        m_starts.push_back(m_size);
        m_size += PicturePartSize(part);
    }
    m_rows.resize(m_parts.size());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

CPicturePartsDevice::~CPicturePartsDevice() = default;

qint64 CPicturePartsDevice::readData(char* data, qint64 maxSize)
{
    if (m_over && m_over())
        return -1;
    const qint64 at = pos();
    if (at >= m_size || maxSize <= 0)
        return 0;
    const size_t index = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), at) - m_starts.begin()) - 1;
    const PicturePart& part = m_parts[index];
    const qint64 within = at - m_starts[index];
    const qint64 length = std::min(maxSize, PicturePartSize(part) - within);
    switch (part.kind) {
    case PicturePart::Kind::kFile:
        return m_file.seek(part.offset + within) ? m_file.read(data, length) : -1;
    case PicturePart::Kind::kOwn:
        std::memcpy(data, part.own.constData() + within, size_t(length));
        return length;
    case PicturePart::Kind::kPngRows:
        if (!m_rows[index])
            m_rows[index] = std::make_unique<CPngRowsStream>(m_file, part.offset, part.length, part.rows);
        return m_rows[index]->Read(within, data, length);
    }
    return -1;
}
