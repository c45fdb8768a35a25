#include "design/BarcodeView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/MainFrame.h"
#include "app/ui/DataExchange.h"
#include "barcode/Barcode.h"
#include "design/BarcodeRules.h"
#include "design/BarcodeStyleBox.h"
#include "design/DataSourcePanel.h"
#include "design/FieldEntry.h"
#include "design/FormControls.h"
#include "design/FormFields.h"
#include "variables/LocaleNumber.h"

namespace
{
// The help topic of both pages.
constexpr int kHelpTopic = 98378;
// The command that puts another symbology in the element's place.
constexpr int kChangeSymbologyCommand = 32909;

// The data an add-on of so many digits appends.
QString AddOnSample(int digits)
{
    return digits == 2 ? QStringLiteral("12") : QStringLiteral("12345");
}
}

// ---- First page ---------------------------------------------------------------

CBarcodeTab1::CBarcodeTab1(QWidget* parent)
    : CFormPage(kHelpTopic, parent)
    , m_fields(new CFormFields(this))
{
    setObjectName(QStringLiteral("page447"));
    m_nameEdit = Numbered(new QLineEdit(this), 1050);
    m_noPrintCheck = Numbered(new QCheckBox(tr("Do not print"), this), 1133);
    m_symbology = Numbered(new QLabel(this), 1181);
    m_changeSymbology = Numbered(new QPushButton(tr("Change..."), this), 1241);
    QLineEdit* xEdit = m_fields->AddLength(1002, m_x);
    QLineEdit* yEdit = m_fields->AddLength(1005, m_y);
    QComboBox* rotation = m_fields->AddCombo(1012, m_rotation, CElementView::RotationEntries());
    m_fields->SetApply([this] { ApplyPosition(); });
    m_dataEdit = Numbered(new QLineEdit(this), 1049);
    m_noAddOn = Numbered(new QRadioButton(tr("None"), this), 1220);
    m_addOn2 = Numbered(new QRadioButton(tr("2 digits"), this), 1391);
    m_addOn5 = Numbered(new QRadioButton(tr("5 digits"), this), 1392);
    auto* addOns = new QButtonGroup(this);
    addOns->addButton(m_noAddOn);
    addOns->addButton(m_addOn2);
    addOns->addButton(m_addOn5);

    auto options = DataSourcePanelOptions::BarcodeForm();
    options.variableText = [this](const QString& value) { PutData(value); };
    m_panel = new CDataSourcePanel(std::move(options), this);

    auto* grid = new QGridLayout(this);
    int row = 0;
    AddFormRow(grid, row, tr("Name:"), m_nameEdit);
    grid->addWidget(m_noPrintCheck, row++, 1);
    grid->addWidget(new QLabel(tr("Symbology:"), this), row, 0);
    grid->addWidget(m_symbology, row, 1);
    grid->addWidget(m_changeSymbology, row++, 2);
    AddFormRow(grid, row, tr("X:"), xEdit, 1019);
    AddFormRow(grid, row, tr("Y:"), yEdit, 1020);
    AddFormRow(grid, row, tr("Rotation:"), rotation);
    AddFormRow(grid, row, tr("Data:"), m_dataEdit);
    auto* addOnRow = new QHBoxLayout;
    addOnRow->addWidget(m_noAddOn);
    addOnRow->addWidget(m_addOn2);
    addOnRow->addWidget(m_addOn5);
    grid->addWidget(new QLabel(tr("Add-on:"), this), row, 0);
    grid->addLayout(addOnRow, row++, 1, 1, 2);
    grid->addWidget(m_panel, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);

    connect(m_nameEdit, &QLineEdit::textEdited, this, &CBarcodeTab1::ApplyName);
    connect(m_noPrintCheck, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_barcode)
            return;
        m_barcode->m_noPrint = checked;
        m_barcode->ApplyProperties();
    });
    connect(m_changeSymbology, &QPushButton::clicked, this, [this] {
        // Posted: the command replaces the element, and this form with it.
        if (auto* frame = qobject_cast<CMainFrame*>(window()))
            QMetaObject::invokeMethod(
                frame, [frame] { frame->SendCommand(kChangeSymbologyCommand); }, Qt::QueuedConnection);
    });
    connect(m_dataEdit, &QLineEdit::textEdited, this, &CBarcodeTab1::OnDataEdited);
    for (QRadioButton* radio : { m_noAddOn, m_addOn2, m_addOn5 })
        connect(radio, &QRadioButton::clicked, this, &CBarcodeTab1::OnAddOn);
    connect(m_panel, &CDataSourcePanel::KindApplied, this, [this] {
        // The data rules apply or not by the kind.
        if (m_barcode)
            m_barcode->ApplyProperties();
    });
}

void CBarcodeTab1::SetElement(CBarcode* barcode)
{
    m_initialising = true;
    m_barcode = barcode;
    if (!barcode)
        return;
    m_nameEdit->setText(barcode->m_name);
    m_noPrintCheck->setChecked(barcode->m_noPrint);
    const tagSYMBOLOGYINFO* row = barcode->GetSymbology();
    m_symbology->setText(row ? QString::fromLatin1(row->name) : QString());
    m_dataEdit->setText(barcode->m_designValue);
    ShowAddOn();
    m_panel->SetElement(barcode);
    m_initialising = false;
    UpdatePosition();
}

void CBarcodeTab1::ShowAddOn()
{
    const bool offered = m_barcode->CanCarryAddOn();
    const int digits = offered ? m_barcode->GetAddOnDigits() : 0;
    m_noAddOn->setChecked(digits == 0);
    m_addOn2->setChecked(digits == 2);
    m_addOn5->setChecked(digits == 5);
    for (QRadioButton* radio : { m_noAddOn, m_addOn2, m_addOn5 })
        radio->setEnabled(offered);
}

void CBarcodeTab1::UpdatePosition()
{
    if (m_initialising || !m_barcode)
        return;
    m_x = CFormFields::ToDisplay(m_barcode->m_barOrigin.x());
    m_y = CFormFields::ToDisplay(m_barcode->m_barOrigin.y());
    m_rotation = m_barcode->m_rotation / 90;
    m_fields->ToControls();
}

void CBarcodeTab1::UpdateSourceControls()
{
    m_panel->UpdateState();
}

void CBarcodeTab1::ApplyName(const QString& text)
{
    if (RenameElement(m_barcode, text))
        m_panel->ElementRenamed();
}

void CBarcodeTab1::ApplyPosition()
{
    if (!m_barcode || m_initialising)
        return;
    m_barcode->m_barOrigin = QPoint(CFormFields::ToTenths(m_x), CFormFields::ToTenths(m_y));
    m_barcode->m_rotation = m_rotation * 90;
    m_barcode->ApplyProperties();
}

void CBarcodeTab1::OnDataEdited(const QString& text)
{
    // Each keystroke of the operator shows on the canvas: the symbol, or the
    // picture of data the symbology cannot take.
    if (!m_barcode || m_initialising || !m_dataEdit->hasFocus())
        return;
    m_barcode->m_designValue = text;
    m_barcode->ApplyProperties();
}

void CBarcodeTab1::PutData(const QString& text)
{
    if (!m_barcode)
        return;
    m_dataEdit->setText(text);
    m_barcode->m_designValue = text;
    m_barcode->ApplyProperties();
}

void CBarcodeTab1::OnAddOn()
{
    if (!m_barcode || m_initialising || !m_barcode->CanCarryAddOn())
        return;
    CBarcode& b = *m_barcode;
    if (const int digits = b.GetAddOnDigits()) {
        b.m_designValue.chop(digits);
        b.SetAddOn(0);
    }
    if (!m_noAddOn->isChecked()) {
        const int digits = m_addOn2->isChecked() ? 2 : 5;
        b.SetAddOn(digits);
        b.m_designValue += AddOnSample(digits);
    }
    b.ApplyProperties();
    m_dataEdit->setText(b.m_designValue);
}

// ---- Second page --------------------------------------------------------------

CBarcodeTab2::CBarcodeTab2(QWidget* parent)
    : CFormPage(kHelpTopic, parent)
{
    setObjectName(QStringLiteral("page448"));
    m_styleBox = new CBarcodeStyleBox(StyleApply::Rebuild, this);
    m_showText = Numbered(new QCheckBox(tr("Print the text"), this), 1198);
    m_checkDigit = Numbered(new QCheckBox(tr("Check digit"), this), 1201);
    m_height = Numbered(new QLineEdit(this), 1007);
    DataExchange::AddLeadingZero(m_height);
    m_rules = new CBarcodeRules(LengthRuleSources::AnySource, this);

    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(m_styleBox, row++, 0, 1, 3);
    grid->addWidget(m_showText, row++, 0, 1, 3);
    grid->addWidget(m_checkDigit, row++, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Bar height:"), this), row, 0);
    grid->addWidget(m_height, row, 1);
    grid->addWidget(Numbered(new QLabel(CFormFields::UnitCaption(), this), 1021), row++, 2);
    grid->addWidget(m_rules, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);

    connect(m_showText, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_barcode || m_initialising)
            return;
        m_barcode->m_showText = checked;
        m_barcode->ApplyProperties();
    });
    connect(m_checkDigit, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_barcode || m_initialising)
            return;
        m_barcode->m_checkDigit = checked;
        m_barcode->ApplyProperties();
    });
    CFieldEntry::Watch(m_height, [this] { return ReadHeight(); });
    connect(m_styleBox, &CBarcodeStyleBox::StyleChanged, m_rules, &CBarcodeRules::UpdateRuleControls);
}

void CBarcodeTab2::SetElement(CBarcode* barcode)
{
    m_initialising = true;
    m_barcode = barcode;
    if (!barcode)
        return;
    m_styleBox->SetElement(barcode);
    const tagSYMBOLOGYINFO* row = barcode->GetSymbology();
    const bool text = row && row->textSupported;
    m_showText->setEnabled(text);
    m_showText->setChecked(text && barcode->m_showText);
    const bool optional = row && row->checkDigitOptional;
    m_checkDigit->setEnabled(optional);
    m_checkDigit->setChecked(optional ? barcode->m_checkDigit : row && row->checkDigitFixed);
    m_height->setEnabled(row && row->heightAdjustable);
    m_rules->SetElement(barcode);
    m_initialising = false;
    UpdatePosition();
}

void CBarcodeTab2::UpdatePosition()
{
    if (m_initialising || !m_barcode)
        return;
    m_height->setText(
        CLocaleNumber::FormatFixed(CFormFields::ToDisplay(m_barcode->m_barHeight), CFormFields::Inches() ? 2 : 1));
}

void CBarcodeTab2::UpdateRuleControls()
{
    if (!m_barcode)
        return;
    m_styleBox->Refresh();
    m_rules->UpdateRuleControls();
}

bool CBarcodeTab2::ReadHeight()
{
    // An emptied field keeps the height.
    if (!m_barcode || m_initialising || m_height->text().trimmed().isEmpty())
        return true;
    const double low = CFormFields::Inches() ? 0.01 : 0.1;
    double height = 0;
    if (!DataExchange::GetDouble(m_height, height, low, CFormFields::LengthLimit()))
        return false;
    m_barcode->m_barHeight = CFormFields::ToTenths(height);
    m_barcode->ApplyProperties();
    return true;
}

// ---- The form -----------------------------------------------------------------

CBarcodeView::CBarcodeView(QWidget* parent)
    : CTwoPageForm(335, parent)
{
    SetPages(m_page1, tr("Barcode"), m_page2, tr("Formatting"));
}

void CBarcodeView::RefreshPage(int index)
{
    if (index == 0)
        m_page1->UpdateSourceControls();
    else
        m_page2->UpdateRuleControls();
}

void CBarcodeView::UpdatePosition()
{
    m_page1->UpdatePosition();
    m_page2->UpdatePosition();
}
