// The image library's reader of the older picture formats as a module of the
// reader program (ReaderModule.h).
#include "platform/tablereader/ReaderModule.h"
#include "platform/tablereader/TableReaders.h"

extern "C" bool QuorvaneReaderModuleWrite(
    const QString& path, const QString& coder, CDbTableStreamWriter& out, QString& error)
{
    return WritePicture(path, coder, out, error);
}
