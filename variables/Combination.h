#pragma once

#include "variables/MacroScript.h"

// Several values combined into one text.
class CCombination : public CMacroScript {
    QV_DECLARE_SERIAL(CCombination)
public:
    int GetType() const override { return 15; }
    QString GetTypeName() const override { return QStringLiteral("Combination"); }
    void Serialize(CArchive& ar) override;
};
