#pragma once

#include <QIODevice>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "platform/PictureWalk.h"

class CPngRowsStream;

// The walked parts of a picture file (PictureWalk.h) as one file for Qt's
// decoder, read from the file as the decoder asks for them, never more than
// one part in one read. The device buffers as a file does: a decoder that
// reads a byte at a time (a run-length bitmap's) reads from the buffer, and
// the file is read a buffer at a time. Once over says the read is over its
// bounds, every read fails, which ends the decoder. libjpeg takes a failed
// read for the file's end and makes the rest of the picture of nothing (of a
// progressive file, the whole picture, after all its scans): a JPEG's
// decoder gets a second start of the picture instead, which libjpeg refuses
// as soon as it looks for the next marker, and then failed reads.
class CPicturePartsDevice : public QIODevice
{
public:
    // file: open, of random access, for as long as the device is read.
    CPicturePartsDevice(QIODevice& file, const PictureLayout& layout, std::function<bool()> over);
    ~CPicturePartsDevice() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

    // How often over is asked at most: it may cost a call into the system
    // (the thread's processor time), and a read of a buffer costs far less.
    // A Cancel or a bound ends the decoder within this much of its time.
    static constexpr std::chrono::milliseconds kOverEvery { 2 };

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    bool Over();

    QIODevice& m_file;
    std::vector<PicturePart> m_parts;
    std::vector<qint64> m_starts;
    std::vector<std::unique_ptr<CPngRowsStream>> m_rows;
    qint64 m_size = 0;
    std::function<bool()> m_over;
    bool m_ended = false;
    // What a stopped read hands the decoder before it fails, and how much of
    // it went.
    QByteArray m_stop;
    qsizetype m_stopGiven = 0;
    bool m_asked = false;
    std::chrono::steady_clock::time_point m_nextAsk;
};
