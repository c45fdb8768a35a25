/*
 * Shows and changes the settings of a DataBar element: variant, X dimension, height factor,
 * segments per row and readable text. A change to any of the three lists or an ended X dimension
 * entry runs ApplyEncoderSettings, which writes all four encoder settings again, applies the
 * element and lets UpdateState adjust the controls. Name and position are left to the base class.
 * m_initialising is set from construction until OnInitialUpdate has filled the controls, and list
 * changes are ignored meanwhile.
 */
#include "design/GS1DataBarView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "barcode/GS1DataBar.h"
#include "design/FieldEntry.h"
#include "design/FormFields.h"
#include "design/LeadingNumber.h"
#include "platform/Help.h"
#include "platform/StringTable.h"
#include "variables/LocaleNumber.h"

CGS1DataBarView::CGS1DataBarView(QWidget* parent)
    : CGS1BarcodeView(IDD, parent)
{
    // Called first so that the common rows stand above the DataBar rows added below.
    AddCommonRows();
    m_variantList = new QComboBox(this);
    m_variantList->setObjectName(QStringLiteral("1690"));
    // The variants in the order of their numbers, as the picker offers them.
    for (int i = 0; i < 6; ++i)
        m_variantList->addItem(LoadResString(64689 + i));
    m_xDimensionEdit = new QLineEdit(this);
    m_xDimensionEdit->setObjectName(QStringLiteral("1126"));
    m_factorList = new QComboBox(this);
    m_factorList->setObjectName(QStringLiteral("1007"));
    for (int f = 1; f <= kHeightFactors; ++f)
        m_factorList->addItem(QString::number(f));
    m_segmentList = new QComboBox(this);
    m_segmentList->setObjectName(QStringLiteral("1143"));
    // Even numbers only, 2 to 22; the index arithmetic in OnInitialUpdate and ApplyEncoderSettings
    // depends on this step of 2.
    for (int s = 2; s <= 2 * kSegmentEntries; s += 2)
        m_segmentList->addItem(QString::number(s));
    AddRow(QString(), m_showTextCheck);
    AddRow(tr("Type:"), m_variantList);
    AddRow(tr("X dimension (1/1000 inch):"), m_xDimensionEdit);
    AddRow(tr("Height factor:"), m_factorList);
    AddRow(tr("Segments per row:"), m_segmentList);

    const auto settings = [this] {
        // currentIndexChanged also fires when the program sets an index, unlike activated; without
        // the flag, filling the form would write half-loaded settings into the element.
        if (!m_initialising)
            ApplyEncoderSettings();
    };
    connect(m_variantList, &QComboBox::currentIndexChanged, this, settings);
    connect(m_factorList, &QComboBox::currentIndexChanged, this, settings);
    connect(m_segmentList, &QComboBox::currentIndexChanged, this, settings);
    CFieldEntry::Watch(m_xDimensionEdit, [this] {
        ApplyEncoderSettings();
        // Entries are not refused here: a text that gives no usable width leaves the element's
        // width alone and does not hold the focus.
        return true;
    });
    // clicked comes from the operator and not from setChecked, so UpdateState can set the check
    // without getting back in here.
    connect(m_showTextCheck, &QCheckBox::clicked, this, [this](bool checked) {
        if (CGS1DataBar* bar = DataBar()) {
            bar->m_showText = checked;
            bar->ApplyProperties();
            UpdateState();
        }
    });
}

CGS1DataBar* CGS1DataBarView::DataBar() const
{
    return dynamic_cast<CGS1DataBar*>(GetElement());
}

int CGS1DataBarView::GS1DialogMode() const
{
    // Expanded DataBar takes a free list of AIs; the others one GTIN.
    const CGS1DataBar* bar = DataBar();
    return bar && bar->GetVariant() == CGS1DataBar::kExpanded ? -1 : 1;
}

void CGS1DataBarView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    CGS1DataBar* bar = DataBar();
    if (!bar)
        return;
    m_initialising = true;
    ShowCommonFields();
    // GetVariant counts from 1 and the list from 0.
    m_variantList->setCurrentIndex(bar->GetVariant() - 1);
    // The element holds inches: 0.013 shows as 13 thousandths, with two decimals in the operator's
    // locale.
    m_xDimensionEdit->setText(CLocaleNumber::FormatFixed(double(bar->m_xDimension) * 1000, 2));
    m_factorList->setCurrentIndex(bar->m_factor - 1);
    // The inverse of the formula in ApplyEncoderSettings: 8 segments give (8 - 2) / 2 = 3, the
    // entry "8".
    m_segmentList->setCurrentIndex((bar->m_params[5] - 2) / 2);
    UpdateState();
    UpdatePosition();
    // Cleared last; the index changes above must all happen while it is still set.
    m_initialising = false;
}

void CGS1DataBarView::UpdateState()
{
    const CGS1DataBar* bar = DataBar();
    if (!bar)
        return;
    m_segmentList->setEnabled(bar->GetVariant() == CGS1DataBar::kExpanded);
    const bool text = SymbologySupportsText();
    m_showTextCheck->setEnabled(text);
    // A symbology without text shows the check cleared, but the element's own m_showText is kept
    // and shows again once text is supported.
    m_showTextCheck->setChecked(text && bar->m_showText);
}

void CGS1DataBarView::ApplyEncoderSettings()
{
    CGS1DataBar* bar = DataBar();
    if (!bar)
        return;
    // Takes the list index from 0, although GetVariant reports the same variant one higher.
    bar->SetDataBarType(m_variantList->currentIndex());
    // A width of 0 or no number at all would reach the encoder as 0 dots:
    // such a text is not taken, as a height of 0 is not on the other forms.
    const double thousandths = LeadingNumber(m_xDimensionEdit->text());
    // "13" is stored as 0.013 inch; zero or a negative number keeps the width the element had.
    if (thousandths > 0)
        bar->m_xDimension = float(thousandths / 1000);
    bar->m_factor = m_factorList->currentIndex() + 1;
    bar->m_params[5] = m_segmentList->currentIndex() * 2 + 2;
    bar->ApplyProperties();
    // The variant may have changed, and with it whether the segments and the text check are
    // available.
    UpdateState();
}

void CGS1DataBarView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(kHelpContext);
        return;
    }
    CGS1BarcodeView::keyPressEvent(event);
}
