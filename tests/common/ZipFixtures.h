#pragma once

// Archives built with libzip for the reading tests, hostile ones included.
// Header only: the executables that include it link libzip themselves.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <vector>

#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

struct ZipFixtureEntry {
    enum Kind { File, Folder, Link };
    QByteArray name;
    QByteArray data; // a link's target
    Kind kind = File;
    qint64 modified = -1;
};

// Writes the entries (deflated) in their order; false when libzip refuses one.
inline bool MakeZipFixture(const QString& path, const std::vector<ZipFixtureEntry>& entries)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const ZipFixtureEntry& e : entries) {
        zip_int64_t index = -1;
        if (e.kind == ZipFixtureEntry::Folder) {
            index = zip_dir_add(archive, e.name.constData(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* source = zip_source_buffer(archive, e.data.constData(), zip_uint64_t(e.data.size()), 0);
            index = source ? zip_file_add(archive, e.name.constData(), source, ZIP_FL_ENC_RAW) : -1;
            if (index < 0 && source)
                zip_source_free(source);
        }
        if (index < 0) {
            ADD_FAILURE() << "libzip refused " << e.name.constData() << ": " << zip_strerror(archive);
            zip_discard(archive);
            return false;
        }
        if (e.kind == ZipFixtureEntry::Link)
            zip_file_set_external_attributes(
                archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, zip_uint32_t(S_IFLNK | 0777) << 16);
        if (e.modified >= 0)
            zip_file_set_mtime(archive, zip_uint64_t(index), time_t(e.modified), 0);
    }
    return zip_close(archive) == 0;
}

// Rewrites the size that the archive declares for the entry once inflated,
// in its local header and in the central directory alike.
inline bool ForgeDeclaredSize(const QString& path, const QByteArray& name, quint32 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype end = bytes.lastIndexOf(QByteArray::fromHex("504b0506"));
    if (end < 0)
        return false;
    auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    qsizetype at = qsizetype(u32(end + 16));
    bool found = false;
    while (at + 46 <= bytes.size() && u32(at) == 0x02014b50) {
        const quint16 nameLength = u16(at + 28);
        const qsizetype next = at + 46 + nameLength + u16(at + 30) + u16(at + 32);
        if (bytes.mid(at + 46, nameLength) == name) {
            const qsizetype local = qsizetype(u32(at + 42));
            qToLittleEndian<quint32>(size, bytes.data() + at + 24);
            qToLittleEndian<quint32>(size, bytes.data() + local + 22);
            found = true;
        }
        at = next;
    }
    if (!found)
        return false;
    file.seek(0);
    return file.write(bytes) == bytes.size();
}
