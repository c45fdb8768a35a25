#include "variables/SerialNumStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/core/Quorvane.h"
#include "model/Helpers.h"
#include "platform/Archive.h"
#include "platform/FileLock.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"

CSerialNumStore g_SerialNumStore;

namespace {

// Long enough for another program's write of the file, short enough that an
// operator is not kept waiting by a program that hangs while holding it.
constexpr int kLockWaitMs = 10000;

bool Lock(CFileLock& lock, const QString& path, QString& error)
{
    const CFileLock::Result result = lock.Take(path, kLockWaitMs);
    if (result == CFileLock::Result::kTaken)
        return true;
    error = result == CFileLock::Result::kBusy ? QStringLiteral("the file is in use by another program")
                                               : QStringLiteral("its lock file cannot be created");
    return false;
}

} // namespace

CSerialNumStore::~CSerialNumStore() = default;

QString CSerialNumStore::GetFilePath(const QString& folder)
{
    const QString path = CQuorvane::GetDataFilePath(QStringLiteral(".sns"));
    if (folder.isEmpty())
        return path;
    return QDir(folder).filePath(QFileInfo(path).fileName());
}

int CSerialNumStore::FreeIdIn(const Map& counters)
{
    for (int id = 51; id <= 60; ++id) {
        const bool held = std::any_of(counters.begin(), counters.end(), [id](const auto& c) { return c.second->id == id; });
        if (!held)
            return id;
    }
    return 61;
}

int CSerialNumStore::GetFreeId() const { return FreeIdIn(m_counters); }

CSerialNumStore::FileContents CSerialNumStore::ReadFile(const QString& path)
{
    FileContents read;
    // A store an archive's import brought, or the data folder's, lies where
    // others may have put a FIFO or a link since: it is opened once, without
    // waiting, through links of the user's own only, and read from there.
    CCheckedFile file;
    if (file.Open(path, CCheckedFile::kNoLimit, nullptr, FileLinks::Own) != FileRead::Read
        || file.ReadAll(CCheckedFile::kNoLimit, read.bytes) != FileRead::Read)
        return read;
    read.exists = true;
    read.mode = file.Status().st_mode & 0777;
    CArchive ar(read.bytes);
    try {
        // The current form begins with its format word (602); the earlier one
        // with its count of counters, which was never that large.
        quint32 first = ar.ReadUInt16();
        if (first == 0xFFFF)
            first = ar.ReadUInt32();
        const bool current = first >= 400;
        const quint32 count = current ? ar.ReadUInt32() : first;
        for (quint32 i = 0; i < count; ++i) {
            auto counter = std::make_unique<tagSERIALNUM>();
            const QString name = ar.ReadString();
            counter->value = ar.ReadString();
            read.counters.erase(name);
            counter->id = current ? ar.ReadInt32() : FreeIdIn(read.counters);
            read.counters[name] = std::move(counter);
        }
    } catch (const CArchiveException& e) {
        read.complete = false;
        read.fault = QString::fromUtf8(e.what());
    }
    return read;
}

QByteArray CSerialNumStore::Serialize(const Map& counters)
{
    CArchive ar;
    ar.WriteUInt16(kFormat);
    ar.WriteUInt32(quint32(counters.size()));
    for (const auto& [name, counter] : counters) {
        ar.WriteString(name);
        ar.WriteString(counter->value);
        ar.WriteInt32(counter->id);
    }
    return ar.Buffer();
}

bool CSerialNumStore::Load(const QString& folder)
{
    const QString path = GetFilePath(folder);
    FileContents read = ReadFile(path);
    for (auto& [name, counter] : read.counters) {
        if (folder.isEmpty())
            m_synced[name] = counter->value;
        m_counters[name] = std::move(counter);
    }
    if (read.complete)
        return true;
    const QString shown = QDir::toNativeSeparators(path);
    AppMessageBoxText(FormatResString(63980, {shown, read.fault, shown + QStringLiteral(".bak")}), MB_OK | MB_ICONWARNING);
    return false;
}

bool CSerialNumStore::WriteLocked(const FileContents& read, const Map& counters)
{
    const QString path = GetFilePath();
    // What could not be read is still in the damaged file: it is kept before
    // the file is replaced by what was read, no more readable than it was.
    if (read.exists && !read.complete
        && !WriteFileAtomically(path + QStringLiteral(".bak"), read.bytes, &m_error, read.mode))
        return false;
    if (counters.empty()) {
        QFile file(path);
        if (file.exists() && !file.remove()) {
            m_error = file.errorString();
            return false;
        }
        return true;
    }
    return WriteFileAtomically(path, Serialize(counters), &m_error);
}

void CSerialNumStore::TakeSynced(const Map& counters)
{
    m_synced.clear();
    for (const auto& [name, counter] : counters)
        m_synced[name] = counter->value;
}

CSerialNumStore::Map CSerialNumStore::MergedWith(const FileContents& read) const
{
    Map result;
    for (const auto& [name, counter] : m_counters)
        result[name] = std::make_unique<tagSERIALNUM>(*counter);
    for (const auto& [name, inFile] : read.counters) {
        const auto synced = m_synced.find(name);
        const auto mine = result.find(name);
        if (mine == result.end()) {
            // Unknown here: another program added it. Known and gone:
            // removed here.
            if (synced == m_synced.end())
                result[name] = std::make_unique<tagSERIALNUM>(*inFile);
        } else if (synced != m_synced.end() && mine->second->value == synced->second
                   && inFile->value != synced->second) {
            // Moved on by another program and not changed here.
            mine->second->value = inFile->value;
        }
    }
    return result;
}

bool CSerialNumStore::Save()
{
    const QString path = GetFilePath();
    m_error.clear();
    // A file that holds what the store would write, or no file for an empty
    // store, needs no write and no lock: a data folder that cannot be written
    // to is then no failure.
    {
        const FileContents read = ReadFile(path);
        Map result = MergedWith(read);
        const bool unchanged = result.empty() ? !read.exists : read.exists && Serialize(result) == read.bytes;
        if (read.complete && unchanged) {
            m_counters.swap(result);
            TakeSynced(m_counters);
            return true;
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    CFileLock lock;
    bool written = Lock(lock, path + QStringLiteral(".lock"), m_error);
    if (written) {
        const FileContents read = ReadFile(path);
        Map result = MergedWith(read);
        written = WriteLocked(read, result);
        if (written) {
            m_counters.swap(result);
            TakeSynced(m_counters);
        }
    }
    if (!written)
        AppMessageBoxText(FormatResString(63981, {QDir::toNativeSeparators(path), m_error}), MB_OK | MB_ICONERROR);
    return written;
}

bool CSerialNumStore::UpdateCounter(const QString& name, const CounterUpdate& update)
{
    const QString path = GetFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    CFileLock lock;
    m_error.clear();
    if (!Lock(lock, path + QStringLiteral(".lock"), m_error))
        return false;
    FileContents read = ReadFile(path);
    const auto inFile = read.counters.find(name);
    const auto synced = m_synced.find(name);
    const QString value = update(inFile != read.counters.end() ? inFile->second->value : QString(),
                                 synced != m_synced.end() ? synced->second : QString());
    Map result;
    for (const auto& [n, counter] : read.counters)
        result[n] = std::make_unique<tagSERIALNUM>(*counter);
    if (const auto found = result.find(name); found != result.end()) {
        found->second->value = value;
    } else {
        // New to the file: it keeps the id it has here.
        auto counter = std::make_unique<tagSERIALNUM>();
        const tagSERIALNUM* mine = Lookup(name);
        counter->id = mine ? mine->id : FreeIdIn(result);
        counter->value = value;
        result[name] = std::move(counter);
    }
    if (!WriteLocked(read, result))
        return false;
    std::unique_ptr<tagSERIALNUM>& mine = m_counters[name];
    if (!mine)
        mine = std::make_unique<tagSERIALNUM>(*result[name]);
    mine->value = value;
    m_synced[name] = value;
    return true;
}

bool CSerialNumStore::SetValue(const QString& name, const QString& value)
{
    if (tagSERIALNUM* counter = Lookup(name)) {
        counter->value = value;
        return true;
    }
    if (GetCount() >= kMaxCounters)
        return false;
    auto counter = std::make_unique<tagSERIALNUM>();
    counter->value = value;
    counter->id = GetFreeId();
    m_counters[name] = std::move(counter);
    return true;
}

bool CSerialNumStore::Remove(const QString& name) { return m_counters.erase(name) > 0; }

void CSerialNumStore::RemoveAll()
{
    m_counters.clear();
    m_synced.clear();
}

void CSerialNumStore::Merge(const CSerialNumStore& other)
{
    for (const auto& [name, counter] : other.m_counters) {
        if (GetCount() >= kMaxCounters)
            return;
        if (!Lookup(name))
            m_counters[name] = std::make_unique<tagSERIALNUM>(*counter);
    }
}

tagSERIALNUM* CSerialNumStore::Lookup(const QString& name) const
{
    const auto it = m_counters.find(name);
    return it == m_counters.end() ? nullptr : it->second.get();
}

QStringList CSerialNumStore::GetNames() const
{
    QStringList names;
    for (const auto& [name, counter] : m_counters)
        names << name;
    return names;
}
