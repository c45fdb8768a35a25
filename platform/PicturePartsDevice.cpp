#include "platform/PicturePartsDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/PngRowsStream.h"

CPicturePartsDevice::CPicturePartsDevice(QIODevice& file, const PictureLayout& layout, std::function<bool()> over)
    : m_file(file)
    , m_parts(layout.parts)
    , m_over(std::move(over))
{
    if (layout.decoder == "jpeg")
        m_stop = QByteArrayLiteral("\xFF\xD8");
    for (const PicturePart& part : m_parts) {
        m_starts.push_back(m_size);
        m_size += PicturePartSize(part);
    }
    m_rows.resize(m_parts.size());
    open(QIODevice::ReadOnly);
}

CPicturePartsDevice::~CPicturePartsDevice() = default;

// The steady clock is read without a call into the system; over is asked on
// the first read and then once kOverEvery has passed since it was last asked.
bool CPicturePartsDevice::Over()
{
    if (m_ended)
        return true;
    if (!m_over)
        return false;
    const auto now = std::chrono::steady_clock::now();
    if (m_asked && now < m_nextAsk)
        return false;
    m_asked = true;
    m_nextAsk = now + kOverEvery;
    m_ended = m_over();
    return m_ended;
}

qint64 CPicturePartsDevice::readData(char* data, qint64 maxSize)
{
    // Qt calls with nothing to read once its buffer runs dry: no read, no bound.
    if (maxSize <= 0)
        return 0;
    if (Over()) {
        if (m_stopGiven >= m_stop.size())
            return -1;
        const qint64 given = std::min<qint64>(maxSize, m_stop.size() - m_stopGiven);
        std::memcpy(data, m_stop.constData() + m_stopGiven, size_t(given));
        m_stopGiven += given;
        return given;
    }
    const qint64 at = pos();
    if (at >= m_size)
        return 0;
    const size_t index = size_t(std::upper_bound(m_starts.begin(), m_starts.end(), at) - m_starts.begin()) - 1;
    const PicturePart& part = m_parts[index];
    const qint64 within = at - m_starts[index];
    const qint64 length = std::min(maxSize, PicturePartSize(part) - within);
    switch (part.kind) {
    case PicturePart::Kind::kFile: {
        const qint64 offset = part.offset + within;
        if (m_file.pos() != offset && !m_file.seek(offset))
            return -1;
        return m_file.read(data, length);
    }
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
