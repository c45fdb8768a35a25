#pragma once

#include "design/GS1BarcodeView.h"

class CGS1DataBar;
class QComboBox;
class QLineEdit;

// The GS1 DataBar form (template 465): the common GS1 fields, the variant
// (1690), the X dimension in thousandths of an inch (1126), the height factor
// (1007) and, for expanded DataBar only, the segments per row (1143). While
// the initial update fills the lists, their notifications are not taken as
// edits, so opening the form does not rebuild the symbol.
class CGS1DataBarView : public CGS1BarcodeView
{
    Q_OBJECT
public:
    enum { IDD = 465 };
    static constexpr int kHelpContext = 98378;
    static constexpr int kHeightFactors = 10;
    static constexpr int kSegmentEntries = 11; // 2, 4, ... 22

    explicit CGS1DataBarView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    // 1143 only for expanded DataBar; 1198 from the element when the
    // symbology has human-readable text.
    void UpdateState();
    // The variant, X dimension, height factor and segments into the element.
    void ApplyEncoderSettings();

    QComboBox* m_variantList; // 1690
    QLineEdit* m_xDimensionEdit; // 1126
    QComboBox* m_factorList; // 1007
    QComboBox* m_segmentList; // 1143

protected:
    int GS1DialogMode() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CGS1DataBar* DataBar() const;

    bool m_initialising = true;
};
