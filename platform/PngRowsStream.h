#pragma once

#include <QByteArray>

#include <zlib.h>

class QIODevice;

// A PNG's image data as its decoder gets it: the rows alone. libpng inflates
// the image data to the end of its stream after the last row, however much
// the stream holds past the rows; so the program inflates the file's run of
// image data chunks itself, no further than the rows' bytes, and hands them
// on as image data chunks of stored blocks, which libpng takes by copying.
// What the file's stream holds past the rows is never inflated, and a stream
// that ends before them, is damaged or whose chunk fails its check sum ends
// the rows there, as libpng ends them. The file is read a window at a time,
// and the data of consecutive chunks, however small each is, is inflated as
// one stretch.
class CPngRowsStream
{
public:
    // file: open, of random access; the run of chunks is the length bytes
    // from offset (image data chunks, and others passed over); rows: the
    // bytes the rows need.
    CPngRowsStream(QIODevice& file, qint64 offset, qint64 length, qint64 rows);
    ~CPngRowsStream();
    CPngRowsStream(const CPngRowsStream&) = delete;
    CPngRowsStream& operator=(const CPngRowsStream&) = delete;

    // The bytes of the chunks that hold rows bytes.
    static qint64 Size(qint64 rows);
    // Up to maxSize bytes from at; 0 at the end, -1 where the rows give out.
    qint64 Read(qint64 at, char* data, qint64 maxSize);

private:
    void Restart();
    bool MakeChunk();
    bool Inflate(uchar* out, qint64 count);
    bool TakeInput();
    bool CheckSum();
    bool FileBytes(uchar* out, qint64 count);

    QIODevice& m_file;
    // The file's bytes from m_windowAt, read at one go.
    QByteArray m_window;
    qint64 m_windowAt = 0;
    const qint64 m_runStart;
    const qint64 m_runEnd;
    const qint64 m_rows;
    z_stream m_inflate {};
    bool m_inflating = false;
    // The file's chunk being read: where its next bytes are, how many of its
    // data are left, and its check sum so far.
    qint64 m_fileAt = 0;
    qint64 m_dataLeft = 0;
    bool m_inData = false;
    uLong m_fileCrc = 0;
    // No more image data follows the input: the run, or a read, ended, or a
    // chunk failed its check sum.
    bool m_inputEnded = false;
    QByteArray m_input;
    // The chunk made last, where it starts in the stream; the rows made.
    QByteArray m_chunk;
    qint64 m_chunkStart = 0;
    qint64 m_made = 0;
    bool m_failed = false;
};
