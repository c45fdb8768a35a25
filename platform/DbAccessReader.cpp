#include "platform/DbAccessReader.h"


#include "platform/DbTableReader.h"

namespace {
// The first bytes of the file, opened as every file named from outside is
// (CheckedFile.h): nothing for what is no regular file.
QByteArray FileStart(const QString& path, int size)
{
    CCheckedFile file;
    return file.Open(path) == FileRead::Read ? file.ReadAt(0, size) : QByteArray();
}
}

bool IsAccessFile(const QString& localPath)
{
    return IsAccessHead(FileStart(localPath, 32));
}

bool IsAccessHead(const QByteArray& head)
{
    return head.size() >= 20 && head.startsWith(QByteArray("\x00\x01\x00\x00", 4))
           && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

bool IsSqliteFile(const QString& localPath) { return IsSqliteHead(FileStart(localPath, 16)); }

bool IsSqliteHead(const QByteArray& head) { return head.startsWith(QByteArray("SQLite format 3\0", 16)); }

bool LoadAccessDatabase(const QString& localPath, QSqlDatabase& target, DbError& error, QStringList* refused)
{
    return LoadTablesThroughReader(
        QStringLiteral("access"), localPath, target, AccessReadError(localPath), error, refused);
}

bool LoadAccessDatabase(const CCheckedFile& file, QSqlDatabase& target, DbError& error, QStringList* refused)
{
    return LoadTablesThroughReader(
        QStringLiteral("access"), file, target, AccessReadError(file.Path()), error, refused);
}
