#include "printing/Printer.h"

#include "app/core/Quorvane.h"

#include "platform/Archive.h"

QV_IMPLEMENT_SERIAL(CPrinterBase, CObject)
QV_IMPLEMENT_SERIAL(CPrinter, CPrinterBase)

CPrinter g_Printer;

CPrinterBase::CPrinterBase() : m_printerFonts(BuiltinPrinterFonts()) {}

int CPrinterBase::LoadFonts()
{
    m_printerFonts = BuiltinPrinterFonts();
    m_extraFonts.clear();
    ReadFontList(CQuorvane::GetDataFolder(1) + QStringLiteral("Fonts.def"), GetDpiX(), m_printerFonts, m_extraFonts);
    return CountInstalledBuiltinFaces();
}

void CPrinterBase::Serialize(CArchive&) {}

void CPrinterBase::GetPrintableRect(CRect& rect) const
{
    if (!m_model) {
        rect = CRect(0, 0, 100, 100);
        return;
    }
    rect = m_orientation == 1 ? CRect(0, 0, m_model->maxPrintWidth, m_model->maxPrintLength)
                              : CRect(0, 0, m_model->maxPrintLength, m_model->maxPrintWidth);
}

void CPrinter::Serialize(CArchive& ar) { CPrinterBase::Serialize(ar); }
