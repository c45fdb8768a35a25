#pragma once

#include <QIODevice>

#include <functional>
#include <memory>
#include <vector>

#include "platform/PictureWalk.h"

class CPngRowsStream;

// The walked parts of a picture file (PictureWalk.h) as one file for Qt's
// decoder, read from the file as the decoder asks for them, never more than
// one part in one read. Once over says the read is over its bounds, every
// read fails, which ends the decoder.
class CPicturePartsDevice : public QIODevice
{
public:
    // file: open, of random access, for as long as the device is read.
    CPicturePartsDevice(QIODevice& file, const PictureLayout& layout, std::function<bool()> over);
    ~CPicturePartsDevice() override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_file;
    std::vector<PicturePart> m_parts;
    std::vector<qint64> m_starts;
    std::vector<std::unique_ptr<CPngRowsStream>> m_rows;
    qint64 m_size = 0;
    std::function<bool()> m_over;
};
