#pragma once

// A label of a picture element for each file, 50 x 50 mm each unless the
// size (in tenths of a millimetre) says otherwise, on the built-in stock,
// written to path: for a test or a benchmark of what opening a label of
// pictures costs. The open label is emptied afterwards.
#include <QSize>
#include <QString>
#include <QStringList>

#include "model/ElementList.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "model/SignData.h"

inline bool WritePictureLabel(const QString& path, const QStringList& files, QSize tenths = QSize(500, 500))
{
    const tagPAPERINFO stock = CPaper::BuiltInStock();
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    CSignData document;
    document.OnNewDocument();
    for (const QString& file : files) {
        auto* picture = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
        picture->m_path = picture->m_designPath = file;
        picture->m_rect = CRect(0, 0, tenths.width(), tenths.height());
    }
    const bool written = document.WriteCopy(path);
    document.OnNewDocument();
    return written;
}
