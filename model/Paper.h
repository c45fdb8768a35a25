#pragma once

#include <QString>

#include "platform/Object.h"

// One stock record (lengths in tenths of a millimetre).
struct tagPAPERINFO {
    QString category;
    QString name;
    int width = 1000;
    int height = 800;
    int leftMargin = 0;
    int columns = 1;
    int horizontalPitch = 0;
    int gapType = 0;
    int gapSize = 0;
    int gapOffset = 0;
    int type = 0;
    int cornerRadius = 0;
    QString backgroundImage;
    int backgroundOrientation = 0;
    bool factory = false;
    bool variableLength = false;
    int additionalFeed = 0;
};

// The stock catalogue and the current stock of the open label.
class CPaper : public CObject {
    QV_DECLARE_SERIAL(CPaper)
public:
    void Serialize(CArchive& ar) override;

    // The current stock's width and height as displayed: exchanged when the
    // label is turned.
    int GetOrientedWidth() const;
    int GetOrientedHeight() const;

    tagPAPERINFO m_current;
};

extern CPaper g_Paper;
