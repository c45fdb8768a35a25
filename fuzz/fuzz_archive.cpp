// The archive encoding: a list of objects of any registered class, with
// class and object numbers, back-references, texts and counts in every form.
#include <QByteArray>

#include "fuzz/FuzzSupport.h"
#include "model/ElementList.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        CElementList list;
        CArchive in(bytes);
        try {
            list.Serialize(in);
            // What was read writes and reads back as the same number of elements.
            CArchive out;
            list.Serialize(out);
            CElementList again;
            CArchive back(out.Buffer());
            again.Serialize(back);
            Require(again.GetCount() == list.GetCount(), "a list read back has as many elements");
            again.DeleteAll();
        } catch (const CArchiveException&) {
        }
        list.DeleteAll();
    }
    {
        CArchive in(bytes);
        try {
            while (in.BytesLeft() > 0) {
                in.ReadString();
                in.ReadCount(1);
            }
        } catch (const CArchiveException&) {
        }
    }
    ResetProgramState();
    return 0;
}
