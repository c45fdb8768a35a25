#pragma once

#include <QPoint>
#include <QString>

#include "platform/Geometry.h"
#include "platform/Object.h"
#include "printing/PrinterFont.h"

#include <vector>

// One printer model of the printer definition file.
struct tagPRINTERDATA {
    QString name;
    int resolution = 0;   // dots per inch
    int fontSet = 0;      // 0 = 203 dpi, 1 = 300 dpi, 2 = 600 dpi column of the font size tables
    int maxPrintWidth = 0;  // 0.1 mm
    int maxPrintLength = 0; // 0.1 mm
    int fontFlags[9] = {};    // non-zero: the model has that built-in printer font
    bool alignment = false;   // the printable area is not centred on the label
    int symbologyFlags[33] = {}; // non-zero: the model prints that symbology
};

// The printer object: the current printer model, its settings, the label
// orientation and the open job.
class CPrinterBase : public CObject {
    QV_DECLARE_SERIAL(CPrinterBase)
public:
    // The printer fonts start as the nine built-in ones.
    CPrinterBase();
    void Serialize(CArchive& ar) override;

    int GetDpiX() const { return m_model ? m_model->resolution : 0; }
    int GetDpiY() const { return GetDpiX(); }
    int GetOrientation() const { return m_orientation; }
    void SetOrientation(int orientation) { m_orientation = orientation; }
    QPoint GetPrintOrigin() const { return {0, 0}; }
    int GetLabelCount() const { return m_labelCount; }
    void GetPrintableRect(CRect& rect) const;
    int GetFontSetIndex() const { return m_model ? m_model->fontSet : 0; }
    const tagPRINTERDATA* GetModel() const { return m_model; }
    void SetModel(const tagPRINTERDATA* model) { m_model = model; }
    const std::vector<tagPRINTERFONT>& GetPrinterFonts() const { return m_printerFonts; }
    const std::vector<tagEXTRAFONT>& GetExtraFonts() const { return m_extraFonts; }
    // The built-in fonts, then the installed fonts of "Fonts.def" in the data
    // folder; answers how many built-in screen faces are installed (9: all).
    int LoadFonts();

protected:
    const tagPRINTERDATA* m_model = nullptr;
    int m_orientation = 1;
    int m_labelCount = 0;
    std::vector<tagPRINTERFONT> m_printerFonts;
    std::vector<tagEXTRAFONT> m_extraFonts;
};

// The ZPL printer.
class CPrinter : public CPrinterBase {
    QV_DECLARE_SERIAL(CPrinter)
public:
    void Serialize(CArchive& ar) override;
};

extern CPrinter g_Printer;
