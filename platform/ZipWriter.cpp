#include "platform/ZipWriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <zip.h>

// One file of the archive, read by the library only while it commits.
struct CZipWriter::Source {
    const std::function<void(int, const QString&)>* started = nullptr;
    const std::function<void(qint64)>* progress = nullptr;
    int index = 0;
    QString path;
    QFile file;
    zip_error_t error;
};

namespace
{
// The system's error number of the last failed file operation, for the library's text.
int SystemError(const QFile& file)
{
    switch (file.error()) {
    case QFileDevice::NoError:
        return 0;
    case QFileDevice::PermissionsError:
        return EACCES;
    default:
        return QFileInfo::exists(file.fileName()) ? EIO : ENOENT;
    }
}

zip_int64_t SourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<CZipWriter::Source*>(state);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source->error);
        if (!st)
            return -1;
        zip_stat_init(st);
        const QFileInfo info(source->path);
        if (info.isFile()) {
            st->size = zip_uint64_t(info.size());
            st->mtime = time_t(info.lastModified().toSecsSinceEpoch());
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        source->file.setFileName(source->path);
        if (!QFileInfo(source->path).isFile()) {
            zip_error_set(&source->error, ZIP_ER_OPEN, QFileInfo::exists(source->path) ? EISDIR : ENOENT);
            return -1;
        }
        if (!source->file.open(QIODevice::ReadOnly)) {
            zip_error_set(&source->error, ZIP_ER_OPEN, SystemError(source->file));
            return -1;
        }
        if (*source->started)
            (*source->started)(source->index, source->path);
        return 0;
    case ZIP_SOURCE_READ: {
        const qint64 got = source->file.read(static_cast<char*>(data), qint64(length));
        if (got < 0) {
            zip_error_set(&source->error, ZIP_ER_READ, SystemError(source->file));
            return -1;
        }
        if (got > 0 && *source->progress)
            (*source->progress)(got);
        return got;
    }
    case ZIP_SOURCE_CLOSE:
        source->file.close();
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

ZipError WriterErrorOf(zip_error_t* error)
{
    return { zip_error_code_zip(error), QString::fromLocal8Bit(zip_error_strerror(error)) };
}
}

CZipWriter::~CZipWriter()
{
    Discard();
}

void CZipWriter::SetFileStartedHandler(std::function<void(int, const QString&)> handler)
{
    m_fileStarted = std::move(handler);
}

void CZipWriter::SetProgressHandler(std::function<void(qint64)> handler)
{
    m_progress = std::move(handler);
}

void CZipWriter::SetErrorHandler(std::function<void(const ZipError&)> handler)
{
    m_onError = std::move(handler);
}

void CZipWriter::Fail(const ZipError& error)
{
    m_error = error;
    if (m_onError)
        m_onError(m_error);
}

void CZipWriter::FailFromArchive()
{
    Fail(WriterErrorOf(zip_get_error(m_zip)));
}

bool CZipWriter::Open(const QString& path)
{
    Discard();
    m_error = {};
    int code = 0;
    // Truncating reads nothing of an old file: the new archive replaces it on commit.
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        Fail(WriterErrorOf(&error));
        zip_error_fini(&error);
        return false;
    }
    return true;
}

bool CZipWriter::AddFile(const QString& localPath, const QString& storedName)
{
    if (!m_zip)
        return false;
    auto* state = new Source;
    state->started = &m_fileStarted;
    state->progress = &m_progress;
    state->index = m_count;
    state->path = localPath;
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(m_zip, SourceCallback, state);
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
        FailFromArchive();
        return false;
    }
    // From here the source owns its state and frees it with itself.
    if (zip_file_add(m_zip, storedName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        FailFromArchive();
        return false;
    }
    ++m_count;
    return true;
}

bool CZipWriter::Commit()
{
    if (!m_zip)
        return false;
    if (m_count == 0) {
        Discard();
        zip_error_t error;
        zip_error_init_with_code(&error, ZIP_ER_INVAL);
        Fail(WriterErrorOf(&error));
        zip_error_fini(&error);
        return false;
    }
    if (zip_close(m_zip) != 0) {
        FailFromArchive();
        Discard();
        return false;
    }
    m_zip = nullptr;
    m_count = 0;
    return true;
}

void CZipWriter::Discard()
{
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
    m_count = 0;
}
