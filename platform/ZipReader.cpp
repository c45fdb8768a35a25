#include "platform/ZipReader.h"


#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/ZipLibrary.h"

namespace
{
constexpr quint32 kDosFolder = 0x10;

bool WriteAll(int fd, const char* data, qint64 length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, size_t(length));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}
}

bool ZipEntry::IsFolder() const
{
    if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))
        return true;
    if (system == ZIP_OPSYS_UNIX)
        return ((attributes >> 16) & S_IFMT) == S_IFDIR;
    return system == ZIP_OPSYS_DOS && (attributes & kDosFolder);
}

bool ZipEntry::IsSpecialFile() const
{
    if (system != ZIP_OPSYS_UNIX)
        return false;
    const quint32 type = (attributes >> 16) & S_IFMT;
    // No type at all is how many writers store a plain file.
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

CZipReader::~CZipReader()
{
    Close();
}

void CZipReader::Fail(int code, const QString& text)
{
    m_error = { code, text };
}

void CZipReader::Close()
{
    if (m_zip)
        Zip().zip_discard(m_zip);
    m_zip = nullptr;
    m_entries.clear();
}

bool CZipReader::Open(const QString& path)
{
    Close();
    m_error = {};
    QString missing;
    if (!ZipLibrary().Functions(&missing)) {
        Fail(ZIP_ER_OPEN, QStringLiteral("the zip library cannot be loaded (%1)").arg(missing));
        return false;
    }
    int code = 0;
    m_zip = OpenZipArchive(path, ZIP_CHECKCONS, code);
    if (!m_zip) {
        zip_error_t error;
        Zip().zip_error_init_with_code(&error, code);
        m_error = ZipErrorOf(&error);
        Zip().zip_error_fini(&error);
        return false;
    }
    const zip_int64_t count = Zip().zip_get_num_entries(m_zip, 0);
    m_entries.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (Zip().zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0) {
            m_error = ZipErrorOf(Zip().zip_get_error(m_zip));
            Close();
            return false;
        }
        ZipEntry entry;
        entry.index = i;
        if (st.valid & ZIP_STAT_NAME)
            entry.name = QString::fromUtf8(st.name);
        if (st.valid & ZIP_STAT_SIZE)
            entry.size = st.size;
        if (st.valid & ZIP_STAT_COMP_SIZE)
            entry.compressedSize = st.comp_size;
        if (st.valid & ZIP_STAT_MTIME)
            entry.modified = qint64(st.mtime);
        entry.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (Zip().zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &system, &attributes) == 0) {
            entry.system = system;
            entry.attributes = attributes;
        }
        m_entries.push_back(std::move(entry));
    }
    return true;
}

bool CZipReader::InflateTo(
    const ZipEntry& entry, int fd, quint64 maxBytes, quint64* written, const std::function<void(qint64)>& progress)
{
    if (written)
        *written = 0;
    m_error = {};
    if (!m_zip) {
        Fail(ZIP_ER_INVAL, QStringLiteral("no archive is open"));
        return false;
    }
    zip_file_t* file = Zip().zip_fopen_index(m_zip, zip_uint64_t(entry.index), 0);
    if (!file) {
        m_error = ZipErrorOf(Zip().zip_get_error(m_zip));
        return false;
    }
    // Never more than the entry declared nor than allowed; one byte beyond
    // either is asked for, so that an entry that goes on is caught.
    const quint64 allowed = std::min(entry.size, maxBytes);
    quint64 total = 0;
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const quint64 left = allowed - total;
        const quint64 want = left >= sizeof buffer ? sizeof buffer : left + 1;
        const zip_int64_t got = Zip().zip_fread(file, buffer, want);
        if (got < 0) {
            m_error = ZipErrorOf(Zip().zip_file_get_error(file));
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (total + quint64(got) > allowed) {
            Fail(kErrorTooLong, QStringLiteral("the entry holds more than %1 bytes").arg(allowed));
            ok = false;
            break;
        }
        if (!WriteAll(fd, buffer, got)) {
            Fail(kErrorWrite, QString::fromLocal8Bit(std::strerror(errno)));
            ok = false;
            break;
        }
        total += quint64(got);
        if (written)
            *written = total;
        if (progress)
            progress(got);
    }
    Zip().zip_fclose(file);
    if (ok && total != entry.size) {
        Fail(kErrorTooShort, QStringLiteral("the entry holds %1 of its %2 bytes").arg(total).arg(entry.size));
        ok = false;
    }
    return ok;
}
