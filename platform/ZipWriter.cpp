#include "platform/ZipWriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include "platform/CheckedFile.h"
#include "platform/ZipLibrary.h"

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
// The arguments of a source command, as the library's ZIP_SOURCE_GET_ARGS
// takes them: null, and the error set, when the library hands fewer bytes
// than the type has.
template <class T> T* SourceArgs(void* data, zip_uint64_t length, zip_error_t* error)
{
    if (length < sizeof(T)) {
        Zip().zip_error_set(error, ZIP_ER_INVAL, 0);
        return nullptr;
    }
    return static_cast<T*>(data);
}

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
        auto* st = SourceArgs<zip_stat_t>(data, length, &source->error);
        if (!st)
            return -1;
        Zip().zip_stat_init(st);
        const QFileInfo info(source->path);
        if (info.isFile()) {
            st->size = zip_uint64_t(info.size());
            st->mtime = time_t(info.lastModified().toSecsSinceEpoch());
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN: {
        // Opened once, without waiting, and read only from what was opened
        // and checked: a name that leads to a FIFO or a folder by now is
        // refused, never waited on.
        CCheckedFile checked;
        switch (checked.Open(source->path)) {
        case FileRead::Read:
            break;
        case FileRead::NotOpened:
            Zip().zip_error_set(&source->error, ZIP_ER_OPEN, checked.OpenError());
            return -1;
        case FileRead::NotRegular:
        case FileRead::TooLarge:
            Zip().zip_error_set(&source->error, ZIP_ER_OPEN, EISDIR);
            return -1;
        }
        if (!checked.OpenDevice(source->file)) {
            Zip().zip_error_set(&source->error, ZIP_ER_OPEN, SystemError(source->file));
            return -1;
        }
        if (*source->started)
            (*source->started)(source->index, source->path);
        return 0;
    }
    case ZIP_SOURCE_READ: {
        const qint64 got = source->file.read(static_cast<char*>(data), qint64(length));
        if (got < 0) {
            Zip().zip_error_set(&source->error, ZIP_ER_READ, SystemError(source->file));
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
        return Zip().zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        Zip().zip_error_fini(&source->error);
        delete source;
        return 0;
    default:
        Zip().zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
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
    Fail(ZipErrorOf(Zip().zip_get_error(m_zip)));
}

bool CZipWriter::Open(const QString& path)
{
    Discard();
    m_error = {};
    QString missing;
    if (!ZipLibrary().Functions(&missing)) {
        Fail({ ZIP_ER_OPEN, QStringLiteral("the zip library cannot be loaded (%1)").arg(missing) });
        return false;
    }
    int code = 0;
    // Truncating reads nothing of an old file: the new archive replaces it on commit.
    m_zip = Zip().zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip) {
        zip_error_t error;
        Zip().zip_error_init_with_code(&error, code);
        Fail(ZipErrorOf(&error));
        Zip().zip_error_fini(&error);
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
    Zip().zip_error_init(&state->error);
    zip_source_t* source = Zip().zip_source_function(m_zip, SourceCallback, state);
    if (!source) {
        Zip().zip_error_fini(&state->error);
        delete state;
        FailFromArchive();
        return false;
    }
    // From here the source owns its state and frees it with itself.
    if (Zip().zip_file_add(m_zip, storedName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
        Zip().zip_source_free(source);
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
        Zip().zip_error_init_with_code(&error, ZIP_ER_INVAL);
        Fail(ZipErrorOf(&error));
        Zip().zip_error_fini(&error);
        return false;
    }
    if (Zip().zip_close(m_zip) != 0) {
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
        Zip().zip_discard(m_zip);
    m_zip = nullptr;
    m_count = 0;
}
