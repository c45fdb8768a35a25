// The printer font list: every font it yields is measured, snapped and
// offered in the size lists at each font set.
#include <QFile>

#include "app/core/Quorvane.h"
#include "fuzz/FuzzSupport.h"
#include "model/LogFont.h"
#include "printing/Printer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile list(CQuorvane::GetDataFolder(1) + QStringLiteral("Fonts.def"));
    if (list.open(QIODevice::WriteOnly | QIODevice::Truncate))
        list.write(reinterpret_cast<const char*>(data), qint64(size));
    list.close();
    g_Printer.LoadFonts();
    for (const tagPRINTERFONT& font : g_Printer.GetPrinterFonts()) {
        for (int set = 0; set < kFontSets; ++set)
            FontSizeComboItems(&font, set, nullptr);
        for (int size : { 0, 5, 120, 4500 }) {
            CLogFont measured;
            measured.SetPrinterFont(font.name, size, -1);
            measured.GetTextWidth(QStringLiteral("Crates"));
            int height = 0;
            measured.SnapHeight(300, &height);
            measured.SetHeight(height, true);
            measured.HeightToPoints();
            measured.SetWidthMagnification(3);
        }
    }
    QFile::remove(list.fileName());
    ResetProgramState();
    return 0;
}
