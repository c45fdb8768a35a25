#include "platform/PngRowsStream.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace
{
// Stored blocks hold at most this many bytes; each goes in a chunk of its own.
constexpr qint64 kBlockBytes = 65535;
constexpr qint64 kInputBytes = 64 * 1024;
constexpr qint64 kWindowBytes = 64 * 1024;
// A chunk's length, type and check sum; a stored block's header; the
// stream's header and its Adler-32 sum.
constexpr qint64 kChunkFrame = 12;
constexpr qint64 kBlockHeader = 5;
constexpr qint64 kStreamFrame = 2 + 4;
} // namespace

CPngRowsStream::CPngRowsStream(QIODevice& file, qint64 offset, qint64 length, qint64 rows)
    : m_file(file)
    , m_runStart(offset)
    , m_runEnd(offset + length)
    , m_rows(rows)
{
    Restart();
}

CPngRowsStream::~CPngRowsStream()
{
    if (m_inflating)
        inflateEnd(&m_inflate);
}

qint64 CPngRowsStream::Size(qint64 rows)
{
    const qint64 blocks = (rows + kBlockBytes - 1) / kBlockBytes;
    return blocks * (kChunkFrame + kBlockHeader) + rows + kStreamFrame;
}

void CPngRowsStream::Restart()
{
    if (m_inflating)
        inflateEnd(&m_inflate);
    m_inflate = z_stream {};
    // libpng, as Qt sets it, inflates with the largest window whatever the
    // stream's header says.
    m_inflating = inflateInit2(&m_inflate, 15) == Z_OK;
    m_failed = !m_inflating;
    m_fileAt = m_runStart;
    m_dataLeft = 0;
    m_inData = false;
    m_inputEnded = false;
    m_chunk.clear();
    m_chunkStart = 0;
    m_made = 0;
}

qint64 CPngRowsStream::Read(qint64 at, char* data, qint64 maxSize)
{
    // The decoder reads on; a read from before the chunk at hand (a peek)
    // makes the stream again from its start.
    if (at < m_chunkStart)
        Restart();
    while (at >= m_chunkStart + m_chunk.size()) {
        if (m_made >= m_rows && !m_chunk.isEmpty())
            return 0;
        if (m_failed)
            return -1;
        m_chunkStart += m_chunk.size();
        if (!MakeChunk()) {
            m_failed = true;
            m_chunk.clear();
            return -1;
        }
    }
    const qint64 length = std::min(maxSize, m_chunkStart + m_chunk.size() - at);
    std::memcpy(data, m_chunk.constData() + (at - m_chunkStart), size_t(length));
    return length;
}

// The next chunk: a stored block of the next rows bytes, the stream's header
// before the first and its sum after the last.
bool CPngRowsStream::MakeChunk()
{
    const bool first = m_made == 0;
    const qint64 count = std::min(kBlockBytes, m_rows - m_made);
    const bool last = m_made + count == m_rows;
    const qint64 dataBytes = (first ? 2 : 0) + kBlockHeader + count + (last ? 4 : 0);
    m_chunk.resize(dataBytes + kChunkFrame);
    auto* chunk = reinterpret_cast<uchar*>(m_chunk.data());
    qToBigEndian<quint32>(quint32(dataBytes), chunk);
    std::memcpy(chunk + 4, "IDAT", 4);
    uchar* at = chunk + 8;
    if (first) {
        // Deflate with a 32 KB window, no dictionary; the pair's check bits.
        *at++ = 0x78;
        *at++ = 0x01;
    }
    *at++ = last ? 1 : 0;
    qToLittleEndian<quint16>(quint16(count), at);
    qToLittleEndian<quint16>(quint16(~count), at + 2);
    at += 4;
    if (!Inflate(at, count))
        return false;
    m_made += count;
    at += count;
    if (last) {
        // The file's stream sums what it inflated so far, which is the rows
        // and nothing else: the sum of the stream handed on.
        qToBigEndian<quint32>(quint32(m_inflate.adler), at);
        at += 4;
    }
    qToBigEndian<quint32>(quint32(crc32_z(0, chunk + 4, size_t(4 + dataBytes))), at);
    return true;
}

// Exactly count bytes of the file's stream into out.
bool CPngRowsStream::Inflate(uchar* out, qint64 count)
{
    m_inflate.next_out = out;
    m_inflate.avail_out = uInt(count);
    while (m_inflate.avail_out > 0) {
        if (m_inflate.avail_in == 0 && !TakeInput())
            return false;
        const int result = inflate(&m_inflate, Z_NO_FLUSH);
        if (result == Z_STREAM_END)
            return m_inflate.avail_out == 0;
        if (result != Z_OK && result != Z_BUF_ERROR)
            return false;
    }
    return true;
}

// The image data of the run's next chunks, as much as the input holds, into
// the input; false where there is none: the run ends, a read fails, or a
// chunk read whole fails its check sum. The data of a chunk that fails goes
// no further than the part read before it.
bool CPngRowsStream::TakeInput()
{
    m_input.resize(kInputBytes);
    auto* input = reinterpret_cast<uchar*>(m_input.data());
    qint64 filled = 0;
    while (filled < kInputBytes && !m_inputEnded) {
        if (!m_inData) {
            uchar head[8];
            if (m_fileAt + 8 > m_runEnd || !FileBytes(head, 8)) {
                m_inputEnded = true;
                break;
            }
            const qint64 length = qFromBigEndian<quint32>(head);
            m_fileAt += 8;
            if (std::memcmp(head + 4, "IDAT", 4) != 0) {
                m_fileAt += length + 4;
                continue;
            }
            m_inData = true;
            m_dataLeft = length;
            m_fileCrc = crc32(0, head + 4, 4);
        }
        const qint64 count = std::min({ kInputBytes - filled, m_dataLeft, m_runEnd - m_fileAt });
        if (m_dataLeft > 0 && (count <= 0 || !FileBytes(input + filled, count))) {
            m_inputEnded = true;
            break;
        }
        m_fileCrc = crc32_z(m_fileCrc, input + filled, size_t(count));
        m_fileAt += count;
        m_dataLeft -= count;
        // A chunk read to its end is checked at once, as libpng checks it,
        // even where its bytes hold the last of the rows.
        if (m_dataLeft == 0 && !CheckSum()) {
            m_inputEnded = true;
            break;
        }
        filled += count;
    }
    if (filled == 0)
        return false;
    m_inflate.next_in = input;
    m_inflate.avail_in = uInt(filled);
    return true;
}

// The check sum after the chunk's data read whole.
bool CPngRowsStream::CheckSum()
{
    uchar crc[4];
    if (m_fileAt + 4 > m_runEnd || !FileBytes(crc, 4) || qFromBigEndian<quint32>(crc) != quint32(m_fileCrc))
        return false;
    m_fileAt += 4;
    m_inData = false;
    return true;
}

// count bytes of the file from m_fileAt, from the window, which is read
// again from there where it does not hold them.
bool CPngRowsStream::FileBytes(uchar* out, qint64 count)
{
    if (m_fileAt < m_windowAt || m_fileAt + count > m_windowAt + m_window.size()) {
        const qint64 length = std::min(std::max(count, kWindowBytes), m_runEnd - m_fileAt);
        m_window.resize(length);
        const qint64 read = m_file.seek(m_fileAt) ? m_file.read(m_window.data(), length) : -1;
        m_window.resize(std::max<qint64>(read, 0));
        m_windowAt = m_fileAt;
        if (read < count)
            return false;
    }
    std::memcpy(out, m_window.constData() + (m_fileAt - m_windowAt), size_t(count));
    return true;
}
