// The printer definition file: every model it yields is made current and a
// printer font is measured and snapped with it.
#include "fuzz/FuzzSupport.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "printing/Printer.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteInput(data, size, QStringLiteral("Printers.def"));
    CPrinter printer;
    printer.LoadPrinterDefinitions(path, true);
    printer.LoadPrinterDefinitions(path, false);
    for (const auto& [name, model] : printer.GetModels()) {
        g_Printer.SetModel(model.get());
        for (const tagPRINTERFONT& font : g_Printer.GetPrinterFonts()) {
            CLogFont measured;
            measured.SetPrinterFont(font.name, 120, -1);
            measured.GetTextWidth(QStringLiteral("Crates 62 x 29"));
            int height = 0;
            measured.SnapHeight(500, &height);
            measured.FormatPointSize();
        }
        CRect printable;
        g_Paper.GetPrintableRect(printable);
        g_Printer.SetModel(nullptr);
    }
    ResetProgramState();
    return 0;
}
