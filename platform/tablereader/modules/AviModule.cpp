// The AVI reader as a module of the reader program (ReaderModule.h).
#include "platform/tablereader/ReaderModule.h"
#include "platform/tablereader/TableReaders.h"

extern "C" bool QuorvaneReaderModuleWrite(
    const QString& path, const QString&, CDbTableStreamWriter& out, QString& error)
{
    return WriteAviPicture(path, out, error);
}
