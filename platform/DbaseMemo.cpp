#include "platform/DbaseMemo.h"

#include <algorithm>

#include <sys/stat.h>

#include "platform/CheckedFile.h"

namespace
{
// Every memo file starts with a header of this size, block 0.
constexpr qint64 kHeaderBytes = 512;
// The header's bytes that are read: a dBASE IV block size ends at 22.
constexpr qint64 kHeaderRead = 22;
// What a dBASE III memo ends with (twice, as dBASE writes it; the first ends it).
constexpr char kEndOfMemo = 0x1a;
// What starts each memo block of dBASE IV, before its length.
constexpr char kDbase4Mark[] = { char(0xff), char(0xff), 0x08, 0x00 };
// FoxPro's type of a block that holds text.
constexpr quint32 kFoxProText = 1;
// A field's block number has at most ten digits (the width of the field).
constexpr int kMostDigits = 10;

quint32 Le32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}

quint32 Be32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8
        | quint32(quint8(b[at + 3]));
}

bool IsVisualFoxPro(quint8 version)
{
    return version == 0x30 || version == 0x31 || version == 0x32;
}

QString TooLong()
{
    return QStringLiteral("a memo is longer than %1 characters, more than can be read").arg(kMaxDbaseMemoBytes);
}
} // namespace

namespace
{
QString DbaseMemoFileErrorStart(const QString& memo, const QString& table)
{
    return QStringLiteral("The memo file '%1' of the dBASE file '%2' cannot be read: ").arg(memo, table);
}
} // namespace

QString DbaseMemoFileError(const QString& memo, const QString& table, const QString& why)
{
    return DbaseMemoFileErrorStart(memo, table) + why + QLatin1Char('.');
}

bool IsDbaseMemoFileError(const QString& text, const QString& memo, const QString& table)
{
    return text.startsWith(DbaseMemoFileErrorStart(memo, table));
}

bool DbaseVersionHasFptMemos(quint8 version)
{
    return version == 0xf5 || version == 0xfb || IsVisualFoxPro(version);
}

bool DbaseHasMemoFields(const QByteArray& header)
{
    // Field descriptors of 32 bytes follow the first 32 and end with a
    // carriage return; the type is the twelfth byte of each. They lie
    // carriage return, within the header's length (at its bytes 8 and 9).
    constexpr qsizetype kDescriptor = 32;
    if (header.size() < kDescriptor)
        return false;
    const qsizetype end = std::min<qsizetype>(header.size(), quint8(header[8]) | (quint8(header[9]) << 8));
    for (qsizetype at = kDescriptor; at + kDescriptor <= end && header[at] != '\r'; at += kDescriptor)
        if (header[at + 11] == 'M')
            return true;
    return false;
}

bool CDbaseMemoFile::Open(int fd, bool fpt, quint8 version, QString& why)
{
    m_fd = -1;
    struct stat status {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        why = QStringLiteral("it is no regular file");
        return false;
    }
    m_size = qint64(status.st_size);
    m_fd = fd;
    m_version = version;
    QByteArray header;
    if (!ReadAt(0, kHeaderRead, header)) {
        m_fd = -1;
        why = QStringLiteral("it is shorter than its header");
        return false;
    }
    // A block size of 0 is read as the 512 bytes that every writer uses.
    if (fpt) {
        m_kind = Kind::kFoxPro;
        m_blockSize = (quint8(header[6]) << 8) | quint8(header[7]);
    } else if ((version & 0x0f) == 3 || header[16] == 3) {
        // dBASE III marks the table (and its own header) 3; its blocks are
        // always 512 bytes.
        m_kind = Kind::kDbase3;
        m_blockSize = kHeaderBytes;
    } else {
        m_kind = Kind::kDbase4;
        m_blockSize = quint8(header[20]) | (quint8(header[21]) << 8);
    }
    if (m_blockSize == 0)
        m_blockSize = kHeaderBytes;
    return true;
}

bool CDbaseMemoFile::ReadAt(qint64 offset, qint64 length, QByteArray& bytes) const
{
    if (offset < 0 || length < 0 || offset > m_size || length > m_size - offset)
        return false;
    bytes = ReadDescriptorAt(m_fd, offset, length);
    return bytes.size() == length;
}

bool CDbaseMemoFile::Read(const QByteArray& field, QByteArray& memo, QString& why) const
{
    memo.clear();
    quint64 block = 0;
    // Visual FoxPro writes the number as four bytes, least significant
    // first; the others as digits, padded with blanks.
    if (IsVisualFoxPro(m_version) && field.size() == 4) {
        block = Le32(field, 0);
    } else {
        const QByteArray digits = field.trimmed();
        if (digits.size() > kMostDigits) {
            why = QStringLiteral("'%1' is no block number").arg(QString::fromLatin1(digits.toPercentEncoding(" ")));
            return false;
        }
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                why = QStringLiteral("'%1' is no block number").arg(QString::fromLatin1(digits.toPercentEncoding(" ")));
                return false;
            }
            block = block * 10 + quint64(c - '0');
        }
    }
    if (block == 0)
        return true;
    const quint64 offset = block * quint64(m_blockSize);
    // Block 0 and what the header takes of the first blocks are the header;
    // a block at or past the end is not in the file.
    if (offset < quint64(kHeaderBytes) || offset >= quint64(m_size)) {
        why = QStringLiteral("block %1 %2")
                  .arg(block)
                  .arg(offset < quint64(kHeaderBytes) ? QStringLiteral("lies in the memo file's header")
                                                      : QStringLiteral("lies beyond the memo file's end"));
        return false;
    }
    if (m_kind == Kind::kDbase3)
        return ReadDbase3(qint64(offset), memo, why);

    QByteArray head;
    if (!ReadAt(qint64(offset), 8, head)) {
        why = QStringLiteral("the memo at block %1 runs past the memo file's end").arg(block);
        return false;
    }
    qint64 length = 0;
    if (m_kind == Kind::kFoxPro) {
        if (Be32(head, 0) != kFoxProText) {
            why = QStringLiteral("the memo at block %1 holds no text").arg(block);
            return false;
        }
        length = Be32(head, 4);
    } else {
        // The length counts the block's own eight bytes before the text.
        if (!head.startsWith(QByteArray(kDbase4Mark, sizeof kDbase4Mark)) || Le32(head, 4) < 8) {
            why = QStringLiteral("block %1 does not start a memo").arg(block);
            return false;
        }
        length = qint64(Le32(head, 4)) - 8;
    }
    if (length > m_size - qint64(offset) - 8) {
        why = QStringLiteral("the memo at block %1 runs past the memo file's end").arg(block);
        return false;
    }
    if (length > kMaxDbaseMemoBytes) {
        why = TooLong();
        return false;
    }
    if (!ReadAt(qint64(offset) + 8, length, memo)) {
        why = QStringLiteral("the memo at block %1 cannot be read").arg(block);
        return false;
    }
    return true;
}

bool CDbaseMemoFile::ReadDbase3(qint64 offset, QByteArray& memo, QString& why) const
{
    // The text runs over as many blocks as it needs, up to its end mark.
    QByteArray chunk;
    for (qint64 at = offset; at < m_size;) {
        const qint64 length = std::min<qint64>(kHeaderBytes, m_size - at);
        if (!ReadAt(at, length, chunk)) {
            why = QStringLiteral("the memo at offset %1 cannot be read").arg(offset);
            return false;
        }
        const qsizetype end = chunk.indexOf(kEndOfMemo);
        const qsizetype taken = end < 0 ? chunk.size() : end;
        if (memo.size() + taken > kMaxDbaseMemoBytes) {
            memo.clear();
            why = TooLong();
            return false;
        }
        memo.append(chunk.constData(), taken);
        if (end >= 0)
            return true;
        at += length;
    }
    memo.clear();
    why = QStringLiteral("the memo at block %1 has no end before the memo file's end").arg(offset / kHeaderBytes);
    return false;
}
