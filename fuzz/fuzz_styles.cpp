// The barcode style file: read, and every style it yields sizes a barcode
// of its kind.
#include <QFile>

#include "app/core/Quorvane.h"
#include "barcode/Barcode.h"
#include "barcode/BarcodeStyle.h"
#include "fuzz/FuzzSupport.h"
#include "model/ElementList.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile file(CQuorvane::GetDataFilePath(QStringLiteral(".cbs")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    g_BarcodeStyleList.Reset();
    g_BarcodeStyleList.LoadUserStyles();
    for (int i = 0; i < g_BarcodeStyleList.GetCount(); ++i) {
        tagBARCODESTYLE* style = g_BarcodeStyleList.GetAt(i);
        const char* kind = style->kind == 2 ? "CCode128B" : style->kind == 3 ? "CEan13" : "CCode39";
        auto* barcode = static_cast<CBarcode*>(g_ElementList.CreateElement(QString::fromLatin1(kind)));
        if (!barcode)
            continue;
        barcode->m_style = style;
        barcode->Rebuild();
        g_ElementList.DeleteElement(barcode);
    }
    g_BarcodeStyleList.SaveUserStyles();
    QFile::remove(file.fileName());
    ResetProgramState();
    return 0;
}
