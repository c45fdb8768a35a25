/*
 * Edits the symbol settings of a PDF417 element on top of the general two-dimensional code form.
 * FillSymbolSettings loads the members from the symbol, and ApplySymbolSettings writes them all
 * back once Exchange has accepted the fields. The row count and truncation controls exist and take
 * part in this, but are kept hidden.
 */
#include "design/PDF417View.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <cmath>

#include "barcode/PDF417.h"
#include "design/FormControls.h"

CPDF417View::CPDF417View(QWidget* parent)
    : CTwoDCodeView(441, true, parent)
{
    m_securityEdit = AddWholeNumber(1398, 1399, m_security, 0, 8);
    m_moduleSizeBox = AddModuleSizeBox(m_moduleSize, 0.01, 1000);
    m_rowHeightEdit = AddWholeNumber(1400, 1401, m_rowHeight, 1, 20);
    m_columnsEdit = AddWholeNumber(1410, 1411, m_columns, 1, 30);
    m_rowsEdit = AddWholeNumber(1408, 1409, m_rows, 0, 90);
    m_truncatedCheck = Numbered(new QCheckBox(tr("Truncated symbol"), this), 1412);
    m_rowsCaption = AddCaption(1661, tr("Rows:"));

    // Finds a spin box by its number as object name, so it works only after AddWholeNumber has
    // created the box.
    auto spin = [this](int id) { return findChild<QSpinBox*>(QString::number(id)); };
    AddSymbolRow(tr("Security level:"), m_securityEdit, spin(1399));
    AddSymbolRow(tr("Module size:"), m_moduleSizeBox, AddCaption(0, tr("1/1000 inch")));
    AddSymbolRow(tr("Row height:"), m_rowHeightEdit, spin(1401));
    AddSymbolRow(tr("Columns:"), m_columnsEdit, spin(1411));
    // Read once, before the widgets go in, because adding them raises the row count and would
    // spread them over several rows.
    const int row = SymbolGrid()->rowCount();
    SymbolGrid()->addWidget(m_rowsCaption, row, 0);
    SymbolGrid()->addWidget(m_rowsEdit, row, 1);
    SymbolGrid()->addWidget(spin(1409), row, 2);
    SymbolGrid()->addWidget(m_truncatedCheck, row + 1, 1);
    HideRows();

    connect(m_moduleSizeBox, &QComboBox::activated, this, &CPDF417View::OnModuleSizeChosen);
    connect(m_truncatedCheck, &QCheckBox::clicked, this, [this] { ApplySymbolSettings(); });
}

CPDF417* CPDF417View::Symbol() const
{
    return dynamic_cast<CPDF417*>(GetElement());
}

void CPDF417View::HideRows()
{
    m_rowsEdit->hide();
    if (QSpinBox* spin = findChild<QSpinBox*>(QStringLiteral("1409")))
        spin->hide();
    m_truncatedCheck->hide();
    m_rowsCaption->hide();
}

void CPDF417View::FillSymbolSettings()
{
    CPDF417* symbol = Symbol();
    if (!symbol)
        return;
    // The symbol holds hundredths of the displayed unit: a stored 1300 is shown as 13.
    m_moduleSize = symbol->GetModuleWidth() / 100.0;
    m_security = symbol->GetSecurityLevel();
    m_rowHeight = symbol->GetRowHeight();
    m_columns = symbol->GetColumns();
    m_rows = symbol->GetRows();
    m_moduleSizeBox->clear();
    m_moduleSizeBox->addItems(DotSizeEntries(20));
}

void CPDF417View::EndInitialUpdate()
{
    SetSpinRange(1399, 0, 8);
    SetSpinRange(1401, 1, 20);
    SetSpinRange(1411, 1, 30);
    SetSpinRange(1409, 1, 90);
    if (CPDF417* symbol = Symbol())
        m_truncatedCheck->setChecked(symbol->GetMode() == 2);
    HideRows();
}

void CPDF417View::UpdateRuleControls(int kind)
{
    // The base class runs first, so that anything it shows again is hidden afterwards.
    CTwoDCodeView::UpdateRuleControls(kind);
    HideRows();
}

void CPDF417View::ApplySymbolSettings()
{
    CPDF417* symbol = Symbol();
    // Nothing is written while the form is still being filled or when Exchange refuses an entry,
    // so the symbol does not receive part of the settings.
    if (!symbol || Initialising() || !Exchange())
        return;
    symbol->SetMode(m_truncatedCheck->isChecked() ? 2 : 1);
    symbol->SetColumns(m_columns);
    symbol->SetRows(m_rows);
    symbol->SetSecurityLevel(m_security);
    // Adding a half before truncating rounds to the nearest hundredth, so 13.33 gives 1333 even if
    // the product falls just below it.
    symbol->SetModuleWidth(int(std::trunc(m_moduleSize * 100 + 0.5)));
    symbol->SetRowHeight(m_rowHeight);
    symbol->ApplyProperties();
}

void CPDF417View::OnModuleSizeChosen(int index)
{
    CPDF417* symbol = Symbol();
    if (!symbol || Initialising() || index < 0)
        return;
    // Takes the number from the chosen entry's text and writes only the module width, without an
    // Exchange of the other fields.
    m_moduleSize = LeadingNumber(m_moduleSizeBox->itemText(index));
    symbol->SetModuleWidth(int(std::trunc(m_moduleSize * 100 + 0.5)));
    symbol->ApplyProperties();
}
