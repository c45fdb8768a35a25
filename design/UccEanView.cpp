/*
 * Builds the entry form for one GS1-128 barcode and keeps it in step with that element. The
 * constructor lays out the controls and connects their clicks, and OnInitialUpdate then fills them
 * from the element and its symbology row. ReadPosition and WritePosition carry the bar height
 * between the element and the form's display unit. The handlers fetch the element again at each
 * click and do nothing when there is none.
 */
#include "design/UccEanView.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "barcode/UccEan128.h"
#include "design/BarcodeStyleBox.h"
#include "design/FormFields.h"

CUccEanView::CUccEanView(QWidget* parent)
    : CGS1BarcodeView(IDD, parent)
{
    AddCommonRows();
    m_styleBox = new CBarcodeStyleBox(StyleApply::ApplyProperties, this);
    Grid()->addWidget(m_styleBox, Grid()->rowCount(), 0, 1, 3);
    m_checkDigitCheck = new QCheckBox(tr("Check digit"), this);
    m_checkDigitCheck->setObjectName(QStringLiteral("1201"));
    AddRow(QString(), m_checkDigitCheck);
    AddRow(QString(), m_showTextCheck);
    // The unit is asked once, while the form is built: inches give the field 0.01 and two
    // decimals, millimetres 0.1 and one.
    const bool inches = CFormFields::Inches();
    m_heightEdit = m_fields->AddNumber(1007, m_height, inches ? 0.01 : 0.1, CFormFields::LengthLimit(), inches ? 2 : 1);
    AddRow(tr("Bar height:"), m_heightEdit, 1021);
    m_firstLabelCheck = new QCheckBox(tr("First label only"), this);
    m_firstLabelCheck->setObjectName(QStringLiteral("1259"));
    m_requiredCheck = new QCheckBox(tr("Required"), this);
    m_requiredCheck->setObjectName(QStringLiteral("1263"));
    m_designValueCheck = new QCheckBox(tr("Design value as default"), this);
    m_designValueCheck->setObjectName(QStringLiteral("1265"));
    AddRow(QString(), m_firstLabelCheck);
    AddRow(QString(), m_requiredCheck);
    AddRow(QString(), m_designValueCheck);

    // The check-digit box only shows the flag; it has no action of its own.
    connect(m_firstLabelCheck, &QCheckBox::clicked, this, [this](bool checked) {
        if (CBarcode* barcode = Barcode())
            barcode->m_firstLabelOnly = checked;
    });
    // The clicked signal comes from the operator and not from setChecked, so filling the form does
    // not write back into the element.
    connect(m_showTextCheck, &QCheckBox::clicked, this, [this](bool checked) {
        CBarcode* barcode = Barcode();
        // The fields are taken over first; if that fails, neither the flag nor the properties
        // change.
        if (!barcode || !m_fields->FromControls())
            return;
        barcode->m_showText = checked;
        barcode->ApplyProperties();
    });
    connect(m_styleBox, &CBarcodeStyleBox::StyleChanged, this, [this] { m_styleBox->Refresh(); });
}

void CUccEanView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    CBarcode* barcode = Barcode();
    if (!barcode)
        return;
    ShowCommonFields();
    m_firstLabelCheck->setChecked(barcode->m_firstLabelOnly);
    // The variable gives the data: nothing is required of the operator and
    // no design value stands in for it.
    barcode->m_required = false;
    // Both flags are cleared in the element itself, so showing the form already changes it.
    barcode->m_designValueAsDefault = false;
    m_requiredCheck->setChecked(false);
    m_requiredCheck->setEnabled(false);
    m_designValueCheck->setChecked(false);
    m_designValueCheck->setEnabled(false);
    m_styleBox->SetElement(barcode);

    const tagSYMBOLOGYINFO* row = barcode->GetSymbology();
    // Without a symbology row, the text, check-digit and height controls are all disabled.
    const bool text = row && row->textSupported;
    m_showTextCheck->setEnabled(text);
    m_showTextCheck->setChecked(text && barcode->m_showText);
    const bool optional = row && row->checkDigitOptional;
    m_checkDigitCheck->setEnabled(optional);
    // An optional check digit shows the element's own flag; otherwise the disabled box is ticked
    // just when the symbology has a fixed one.
    m_checkDigitCheck->setChecked(optional ? barcode->m_checkDigit : row && row->checkDigitFixed);
    m_heightEdit->setEnabled(row && row->heightAdjustable);
    UpdatePosition();
}

void CUccEanView::ReadPosition()
{
    CGS1BarcodeView::ReadPosition();
    // The element must exist here, as the pointer is used without a test.
    m_height = CFormFields::ToDisplay(Barcode()->m_barHeight);
}

void CUccEanView::WritePosition()
{
    CGS1BarcodeView::WritePosition();
    // The limit is applied after conversion, since kMaxBarHeight is compared in the element's
    // tenths.
    Barcode()->m_barHeight = std::min(CFormFields::ToTenths(m_height), kMaxBarHeight);
}
