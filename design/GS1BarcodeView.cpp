/*
 * Runs the part of a form that GS1 barcode elements share: name, position, and the variable that
 * supplies the data. The position goes from the element through ReadPosition into the members and
 * fields, and after an edit back through WritePosition and ApplyProperties. The buttons create or
 * edit a variable, which the element refers to by name, and ShowPreviewOf then refreshes the
 * element. The constructor makes the shared controls; a deriving form calls AddCommonRows to lay
 * them out.
 */
#include "design/GS1BarcodeView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "barcode/Barcode.h"
#include "barcode/UccEanData.h"
#include "design/FormFields.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

CGS1BarcodeView::CGS1BarcodeView(int templateId, QWidget* parent)
    : CElementView(templateId, parent)
    , m_fields(new CFormFields(this))
{
    m_variableCaption = AddCaption(1001, QString());
    m_newDataButton = new QPushButton(tr("New GS1 data..."), this);
    m_newDataButton->setObjectName(QStringLiteral("1137"));
    m_editDataButton = new QPushButton(tr("Edit GS1 data..."), this);
    m_editDataButton->setObjectName(QStringLiteral("1004"));
    // AddCommonRows leaves this check out and no signal is connected here; the deriving form
    // places it and handles its clicks.
    m_showTextCheck = new QCheckBox(tr("Human readable text"), this);
    m_showTextCheck->setObjectName(QStringLiteral("1198"));
    connect(m_newDataButton, &QPushButton::clicked, this, &CGS1BarcodeView::NewGS1Data);
    connect(m_editDataButton, &QPushButton::clicked, this, &CGS1BarcodeView::EditGS1Data);
    m_fields->SetApply([this] {
        // WritePosition uses the element without a check, so the test has to come first.
        if (!Barcode())
            return;
        WritePosition();
        Barcode()->ApplyProperties();
    });
}

void CGS1BarcodeView::AddCommonRows()
{
    AddRow(tr("GS1 data:"), m_variableCaption);
    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_newDataButton);
    row->addWidget(m_editDataButton);
    AddRow(QString(), buttons);
    AddRow(tr("Name:"), AddNameField());
    AddRow(QString(), AddNoPrintField());
    // The position takes a leading "." as it is typed.
    m_fields->SetLeadingZero(false);
    AddRow(tr("X:"), m_fields->AddLength(1002, m_x), 1019);
    AddRow(tr("Y:"), m_fields->AddLength(1005, m_y), 1020);
    // The switch affects only fields added after it; turning it on again gives the deriving form's
    // own number fields the usual "0".
    m_fields->SetLeadingZero(true);
    AddRow(tr("Rotation:"), m_fields->AddCombo(1012, m_rotation, RotationEntries()));
}

CBarcode* CGS1BarcodeView::Barcode() const
{
    // Null when the form has no element or one of another kind, which is why the entry points test
    // it before they go on.
    return dynamic_cast<CBarcode*>(GetElement());
}

bool CGS1BarcodeView::SymbologySupportsText() const
{
    const CBarcode* barcode = Barcode();
    const tagSYMBOLOGYINFO* row = barcode ? barcode->GetSymbology() : nullptr;
    return row && row->textSupported;
}

void CGS1BarcodeView::ShowCommonFields()
{
    CBarcode* barcode = Barcode();
    if (!barcode)
        return;
    ShowNameFields();
    // Kept as the old key that ApplyName needs to find the element in g_DataTree after a rename.
    m_previousName = barcode->GetName();
    m_variableCaption->setText(barcode->GetSourceName());
}

void CGS1BarcodeView::ReadPosition()
{
    // Precondition: the form has a barcode; UpdatePosition tests this before calling.
    const CBarcode* barcode = Barcode();
    m_x = CFormFields::ToDisplay(barcode->m_barOrigin.x());
    m_y = CFormFields::ToDisplay(barcode->m_barOrigin.y());
    // The combo index counts quarter turns: 270 degrees shows as index 3, and WritePosition turns
    // 3 back into 270.
    m_rotation = barcode->GetRotation() / 90;
}

void CGS1BarcodeView::WritePosition()
{
    CBarcode* barcode = Barcode();
    // Back into tenths of a millimetre: with millimetres shown, 12.5 is stored as 125.
    barcode->m_barOrigin = QPoint(CFormFields::ToTenths(m_x), CFormFields::ToTenths(m_y));
    barcode->SetRotationField(m_rotation * 90);
}

void CGS1BarcodeView::UpdatePosition()
{
    if (!Barcode())
        return;
    ReadPosition();
    // This writes all fields bound to m_fields, so a deriving form that binds more must have their
    // members up to date by now, for example in its ReadPosition.
    m_fields->ToControls();
}

bool CGS1BarcodeView::ApplyName(const QString& text)
{
    CBarcode* barcode = Barcode();
    // The base class renames first; if it refuses, the tree and the remembered name stay as they
    // were.
    if (!barcode || !CElementView::ApplyName(text))
        return false;
    // The element has no keyboard source, so no element-store column follows.
    g_DataTree.UpdateElement(barcode, m_previousName);
    // Moved on only after the tree update, since the next rename must look for the name the tree
    // now knows.
    m_previousName = barcode->GetName();
    return true;
}

void CGS1BarcodeView::ShowPreviewOf(const CUccEanData* data)
{
    CBarcode* barcode = Barcode();
    // The preview is set before the element is applied, so that applying it works with the new
    // data. Callers have made sure that there is a barcode.
    barcode->m_designValue = data->BuildPreviewData();
    barcode->ApplyProperties();
}

void CGS1BarcodeView::NewGS1Data()
{
    CBarcode* barcode = Barcode();
    if (!barcode)
        return;
    // The variable is already in g_VariableList while its dialog is open, so a cancelled dialog
    // has to delete it there.
    auto* data = dynamic_cast<CUccEanData*>(g_VariableList.CreateVariable(kTypeUccEan, barcode->GetName()));
    if (!data)
        return;
    // Cancelled: the element keeps the variable it had.
    if (!data->CreateWithDialog(this, GS1DialogMode())) {
        g_VariableList.DeleteVariable(data);
        return;
    }
    g_DataTree.AddVariable(data, true);
    // The element names its new source before its own tree entry is updated, and the variable has
    // been added to the tree before that.
    barcode->SetDataSource(kSourceGS1Data, data->GetName());
    g_DataTree.UpdateElement(barcode, barcode->GetName());
    ShowPreviewOf(data);
    m_variableCaption->setText(data->GetName());
}

void CGS1BarcodeView::EditGS1Data()
{
    CBarcode* barcode = Barcode();
    if (!barcode)
        return;
    // Found by the source name the element holds; if no GS1 variable has that name, the button
    // does nothing.
    auto* data = dynamic_cast<CUccEanData*>(g_VariableList.FindVariable(kTypeUccEan, barcode->GetSourceName()));
    if (!data)
        return;
    // The preview follows whatever the dialog ended with.
    data->EditWithDialog(this, GS1DialogMode());
    ShowPreviewOf(data);
}
