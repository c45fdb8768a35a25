#pragma once

#include <QByteArray>
#include <QString>

// A lock that programs take on a shared lock file beside what they change.
// The kernel holds it for the open file and lets it go when the holder
// closes it or ends, however it ends: a program killed while it held the
// lock, or while it was taking it, never keeps another waiting. The holder
// removes the file when it lets the lock go; one a killed holder left is
// taken as it stands.
class CFileLock
{
public:
    enum class Result { kTaken, kBusy, kFailed };

    CFileLock() = default;
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // Takes the lock of the file at path, made where it is missing, waiting
    // up to waitMs while another holds it. kFailed where the file cannot be
    // opened as a plain file of its own (errorCode tells why).
    Result Take(const QString& path, int waitMs);
    void Release();
    bool IsTaken() const { return m_fd >= 0; }
    int ErrorCode() const { return m_errorCode; }

private:
    QByteArray m_path;
    int m_fd = -1;
    int m_errorCode = 0;
};
