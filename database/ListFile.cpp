#include "database/ListFile.h"

#include <QFile>

#include "app/core/Quorvane.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"

void ReadListFile(const QString& extension, const std::function<void(CArchive&)>& read,
                  const std::function<void(const QString& path, const CArchiveException& fault)>& onFault)
{
    const QString path = CQuorvane::GetDataFilePath(extension);
    QByteArray bytes;
    if (ReadRegularFile(path, CCheckedFile::kNoLimit, bytes, nullptr, FileLinks::Own) != FileRead::Read)
        return;
    try {
        CArchive ar(bytes);
        read(ar);
    } catch (const CArchiveException& e) {
        onFault(path, e);
    }
}

void WriteListFile(const QString& extension, bool empty, const std::function<void(CArchive&)>& write,
                   const std::function<void(const QString& path, const QString& error)>& onError)
{
    const QString path = CQuorvane::GetDataFilePath(extension);
    if (empty) {
        if (QFile::exists(path) && !QFile::remove(path))
            onError(path, QStringLiteral("the file cannot be deleted"));
        return;
    }
    CArchive ar;
    write(ar);
    QString error;
    if (!WriteFileAtomically(path, ar.Buffer(), &error))
        onError(path, error);
}
