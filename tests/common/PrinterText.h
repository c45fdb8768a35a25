#pragma once

#include <QString>

#include "model/LogFont.h"
#include "model/Text.h"

// A text in the scalable printer font at (100, y), fed by a source, not yet
// on the label. The data graph knows an element by its name.
inline CText* NewPrinterText(int y, int sourceKind, const QString& name, const QString& source = QString())
{
    auto* text = new CText;
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("0 : CG Triumvirate"), 120, -1);
    text->SetFont(nullptr, font);
    text->m_sourceKind = sourceKind;
    text->m_sourceName = source;
    text->m_origin = { 100, y };
    text->SetName(name);
    return text;
}
