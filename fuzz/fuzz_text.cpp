// The delimited text reader with the SCHEMA.INI beside the file. An input
// with a NUL byte is split there: the text before it is the SCHEMA.INI, the
// rest the data file; without one the whole input is the data file, read with
// the defaults. A file that opens is read whole, as the record grids read it.
// The wizard's look at the file's first lines takes the data file as well.
#include "fuzz/FuzzSupport.h"
#include "platform/DbConnection.h"
#include "platform/DbTextReader.h"

#include <QFile>

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const QString schema = WriteInput(data, split ? size_t(split - data) : 0, QStringLiteral("SCHEMA.INI"));
    if (!split)
        QFile::remove(schema);
    const size_t start = split ? size_t(split - data) + 1 : 0;
    const QString path = WriteInput(data + start, size - start, QStringLiteral("source.csv"));
    CDbConnection c;
    if (c.OpenTextFile(path))
        ReadWholeSource(c);
    const QByteArray file(reinterpret_cast<const char*>(data + start), qsizetype(size - start));
    for (const bool whole : { true, false })
        LookAtTextLines(file, whole);
    return 0;
}
