#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "platform/ZipWriter.h"

struct zip;

// One entry of an archive as its central directory declares it. Nothing of
// it is trusted: the name may point anywhere and the sizes may lie.
struct ZipEntry {
    qint64 index = 0;
    QString name; // as stored, UTF-8 (or the old DOS code page, guessed)
    quint64 size = 0; // declared size once inflated
    quint64 compressedSize = 0;
    qint64 modified = -1; // seconds since the epoch; -1 when not stored
    quint8 system = 0; // the "made by" system (ZIP_OPSYS_...)
    quint32 attributes = 0; // external attributes, as that system reads them
    bool encrypted = false;

    // A folder entry: its name ends in a separator or its attributes say so.
    bool IsFolder() const;
    // A symbolic link, device, pipe or socket by its Unix mode bits.
    bool IsSpecialFile() const;
};

// Reads a ZIP archive through libzip: its entries, and an entry inflated into
// a file descriptor, counting the bytes that really come out.
class CZipReader
{
public:
    CZipReader() = default;
    ~CZipReader();
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    // Opens the archive and lists its entries; false (LastError says why)
    // for a file that is no archive or whose directory is inconsistent.
    bool Open(const QString& path);
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }
    const std::vector<ZipEntry>& Entries() const { return m_entries; }

    // Inflates the entry into the descriptor. Stops with false when the entry
    // yields more than it declared or more than maxBytes, when it yields less
    // than it declared, when the library reports damaged data (checksum, bad
    // stream) or when a write fails. written gets the bytes written; progress
    // is called after each block written.
    bool InflateTo(const ZipEntry& entry, int fd, quint64 maxBytes, quint64* written = nullptr,
        const std::function<void(qint64 bytes)>& progress = {});

    const ZipError& LastError() const { return m_error; }
    // Codes of ours beside the library's own, for what InflateTo finds.
    enum : int {
        kErrorTooLong = 1001, // more data than declared or allowed
        kErrorTooShort = 1002, // less data than declared
        kErrorWrite = 1003, // the target refused a write (errno's text)
    };

private:
    void Fail(int code, const QString& text);

    zip* m_zip = nullptr;
    std::vector<ZipEntry> m_entries;
    ZipError m_error;
};
