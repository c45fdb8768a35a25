#pragma once

#include "design/TwoDCodeView.h"

class CQRCode;
class QComboBox;

// The QR Code form (template 536): the shared two-dimensional page with the
// error-correction level (1465), the mask (1162, "Automatic" first) and the
// module size (1126) as a text, typed sizes going to whole dots.
class CQRCodeView : public CTwoDCodeView
{
    Q_OBJECT
public:
    explicit CQRCodeView(QWidget* parent = nullptr);

    QComboBox* m_levelList; // 1465
    QComboBox* m_maskList; // 1162
    QComboBox* m_moduleSizeBox; // 1126

protected:
    void FillSymbolSettings() override;
    void ApplySymbolSettings() override;

private:
    CQRCode* Symbol() const;
    void OnModuleSizeChosen(int index);
};
