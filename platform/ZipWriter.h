#pragma once

#include <QString>

#include <functional>

struct zip;

// An error of the zip library: its own code (ZIP_ER_...) and its text.
struct ZipError {
    int code = 0;
    QString text;
};

// A ZIP archive written through libzip. Files are named when they are added
// and read only when the archive is committed, in the order they were added.
// The archive is written to a temporary file beside its path and renamed over
// an old archive there only when it is complete, so a failed or discarded
// archive leaves the old one as it was.
class CZipWriter
{
public:
    CZipWriter() = default;
    // An archive that was not committed is discarded.
    ~CZipWriter();
    CZipWriter(const CZipWriter&) = delete;
    CZipWriter& operator=(const CZipWriter&) = delete;

    bool Open(const QString& path);
    // The local file goes into the archive under the stored name ("name" or
    // "folder/name", '/' between folders, UTF-8); false when the library
    // refuses the name (a name given twice, say).
    bool AddFile(const QString& localPath, const QString& storedName);
    // Reads every file added and writes the archive. An archive without
    // files is not written (the library would remove the path instead).
    bool Commit();
    void Discard();
    bool IsOpen() const { return m_zip != nullptr; }
    int FileCount() const { return m_count; }
    const ZipError& LastError() const { return m_error; }

    // While the archive is committed: a file begins to be read (its index in
    // adding order and its local path), and bytes of it were read.
    void SetFileStartedHandler(std::function<void(int index, const QString& path)> handler);
    void SetProgressHandler(std::function<void(qint64 bytes)> handler);
    // Called for every error as it happens, with LastError's value.
    void SetErrorHandler(std::function<void(const ZipError&)> handler);

    struct Source;

private:
    void Fail(const ZipError& error);
    void FailFromArchive();

    zip* m_zip = nullptr;
    int m_count = 0;
    ZipError m_error;
    std::function<void(int, const QString&)> m_fileStarted;
    std::function<void(qint64)> m_progress;
    std::function<void(const ZipError&)> m_onError;
};
