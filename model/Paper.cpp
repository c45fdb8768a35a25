#include "model/Paper.h"

#include "platform/Archive.h"
#include "printing/Printer.h"

QV_IMPLEMENT_SERIAL(CPaper, CObject)

CPaper g_Paper;

void CPaper::Serialize(CArchive&) {}

int CPaper::GetOrientedWidth() const { return g_Printer.GetOrientation() == 1 ? m_current.width : m_current.height; }

int CPaper::GetOrientedHeight() const { return g_Printer.GetOrientation() == 1 ? m_current.height : m_current.width; }
