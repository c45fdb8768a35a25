/*
 * Builds the settings page for a Data Matrix symbol and a GS1 variant of it, and carries values
 * between the widgets and the CDataMatrix element. FillSymbolSettings reads the element into the
 * lists; the handlers write choices back and finish with ApplyProperties. The error-correction
 * level governs the other lists: ECC 200 has its own size table and a locked Auto format, while
 * the older levels share one table and a free choice of format. The GS1 page adds a data variable
 * that it creates, links into the data tree and edits.
 */
#include "design/DataMatrixView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

#include "barcode/DataMatrix.h"
#include "barcode/GS1DMatrix.h"
#include "barcode/UccEanData.h"
#include "design/FormControls.h"
#include "design/FormFields.h"
#include "model/Element.h"
#include "variables/DataTree.h"
#include "variables/LocaleNumber.h"
#include "variables/VariableList.h"

namespace
{
// Indexed by position in the level list, so the order must match the items added in Build: entry
// 5, ECC 200, gives type 26.
constexpr int kEccTypes[] = { 0, 3, 6, 8, 12, 26 };
constexpr int kEcc200Entry = 5;

// What a typed or chosen size in thousandths of an inch becomes in the
// element: hundredths of that unit.
int ToModuleSize(double thousandths)
{
    // Adding 0.5 before truncating rounds a positive size to the nearest unit: 7.5 thousandths
    // becomes 750.5 and then 750.
    return int(std::trunc(thousandths * 100 + 0.5));
}
}

// ---- Data Matrix ----------------------------------------------------------------

CDataMatrixView::CDataMatrixView(QWidget* parent)
    : CDataMatrixView(442, true, parent)
{
}

CDataMatrixView::CDataMatrixView(int templateId, bool withData, QWidget* parent)
    : CTwoDCodeView(templateId, withData, parent)
{
    Build();
}

// Runs inside the base constructor, where a virtual call would not yet reach CGS1DMatrixView. The
// module-size entries, which that class overrides, are asked for later, in FillSymbolSettings.
void CDataMatrixView::Build()
{
    m_levelList = Numbered(new QComboBox(this), 1465);
    m_levelList->addItems({ QStringLiteral("ECC 000"), QStringLiteral("ECC 050"), QStringLiteral("ECC 080"),
        QStringLiteral("ECC 100"), QStringLiteral("ECC 140"), QStringLiteral("ECC 200") });
    m_formatList = Numbered(new QComboBox(this), 1162);
    m_formatList->addItems({ tr("1 - Digits and space"), tr("2 - Capitals and space"),
        tr("3 - Capitals, digits and space"), tr("4 - Capitals, digits, space and , - . /"),
        tr("5 - 7-bit ASCII"), tr("6 - 8-bit bytes") });
    m_sizeList = Numbered(new QComboBox(this), 1466);
    m_moduleSizeBox = AddModuleSizeBox(m_moduleSize, 0.01, 1000);

    AddSymbolRow(tr("Error correction:"), m_levelList);
    AddSymbolRow(tr("Format:"), m_formatList);
    AddSymbolRow(tr("Size:"), m_sizeList);
    AddSymbolRow(tr("Module size:"), m_moduleSizeBox, AddCaption(0, tr("1/1000 inch")));

    // activated comes only from the operator's choice.
    connect(m_levelList, &QComboBox::activated, this, &CDataMatrixView::OnLevel);
    connect(m_formatList, &QComboBox::activated, this, [this] { ApplySymbolSettings(); });
    connect(m_sizeList, &QComboBox::activated, this, [this] { ApplySymbolSettings(); });
    connect(m_moduleSizeBox, &QComboBox::activated, this, &CDataMatrixView::OnModuleSizeChosen);
}

int CDataMatrixView::EccTypeOfEntry(int entry)
{
    // An entry outside the list gives 0, the same value as ECC 000, so a caller that must tell the
    // two apart has to check the entry first.
    return entry >= 0 && entry < int(std::size(kEccTypes)) ? kEccTypes[entry] : 0;
}

int CDataMatrixView::EntryOfEccType(int eccType)
{
    for (int i = 0; i < int(std::size(kEccTypes)); ++i)
        if (kEccTypes[i] == eccType)
            return i;
    return -1;
}

std::vector<DataMatrixSize> CDataMatrixView::SizeTable(bool ecc200)
{
    // The automatic size stands first in both tables, so index 0 means the same at every level;
    // OnLevel relies on that when it resets the size.
    std::vector<DataMatrixSize> table{ { tr("Auto (smallest)"), 0, 0 } };
    auto add = [&table](int rows, int columns) {
        table.push_back({ QStringLiteral("%1 x %2").arg(rows).arg(columns), rows, columns });
    };
    if (ecc200) {
        for (int side : { 10, 12, 14, 16, 18, 20, 22, 24, 26, 32, 36, 40, 44, 48, 52, 64, 72, 80, 88, 96, 104, 120,
                 132, 144 })
            add(side, side);
        add(8, 18);
        add(8, 32);
        add(12, 36);
        add(16, 36);
        add(16, 48);
    } else {
        // The older levels have odd squares only: 9 x 9, 11 x 11 and so on up to 49 x 49.
        for (int side = 9; side <= 49; side += 2)
            add(side, side);
    }
    return table;
}

// Null when the page has no element or one of another class, so callers check the result before
// using it.
CDataMatrix* CDataMatrixView::Symbol() const
{
    return dynamic_cast<CDataMatrix*>(GetElement());
}

QStringList CDataMatrixView::ModuleSizeEntries() const
{
    return DotSizeEntries(20);
}

void CDataMatrixView::FillSizes(bool ecc200)
{
    m_sizeList->clear();
    // Each entry carries its size as a point with x for columns and y for rows. Readers must keep
    // to that, because SetSize takes the rows first.
    for (const DataMatrixSize& size : SizeTable(ecc200))
        m_sizeList->addItem(size.text, QPoint(size.columns, size.rows));
    m_ecc200Sizes = ecc200;
}

void CDataMatrixView::ShowAutoFormat(bool on)
{
    // Build adds six formats, so a seventh item can only be Auto. Without this test a second call
    // would insert another Auto or remove format 1.
    const bool present = m_formatList->count() > 6;
    if (on && !present)
        m_formatList->insertItem(0, tr("Auto"));
    else if (!on && present)
        m_formatList->removeItem(0);
    m_formatList->setEnabled(!on);
}

void CDataMatrixView::FillSymbolSettings()
{
    CDataMatrix* symbol = Symbol();
    if (!symbol)
        return;
    m_moduleSize = symbol->GetModuleSize() / 100.0;
    m_formatList->setCurrentIndex(symbol->GetFormat() - 1);
    m_level = EntryOfEccType(symbol->GetEccKind());
    m_levelList->setCurrentIndex(m_level);
    if (m_level == kEcc200Entry) {
        ShowAutoFormat(true);
        m_formatList->setCurrentIndex(0);
    }
    FillSizes(m_level == kEcc200Entry);
    // A size that is missing from the level's table leaves the list without a selection, and
    // ApplySymbolSettings then leaves the element's size alone.
    int selected = -1;
    for (int i = 0; i < m_sizeList->count(); ++i) {
        const QPoint size = m_sizeList->itemData(i).toPoint();
        if (size.y() == symbol->GetRows() && size.x() == symbol->GetColumns()) {
            selected = i;
            break;
        }
    }
    m_sizeList->setCurrentIndex(selected);
    m_moduleSizeBox->clear();
    m_moduleSizeBox->addItems(ModuleSizeEntries());
}

void CDataMatrixView::OnLevel(int entry)
{
    CDataMatrix* symbol = Symbol();
    // The activated signal also comes when the current entry is picked again; comparing with
    // m_level keeps that from resetting the format and size.
    if (!symbol || Initialising() || entry < 0 || entry == m_level)
        return;
    // Only a move into or out of ECC 200 changes the lists. Going from ECC 050 to ECC 080 keeps
    // the chosen format and size.
    if (entry == kEcc200Entry) {
        ShowAutoFormat(true);
        m_formatList->setCurrentIndex(0);
        FillSizes(true);
        m_sizeList->setCurrentIndex(0);
    } else if (m_level == kEcc200Entry) {
        ShowAutoFormat(false);
        // With Auto gone, index 4 is the 7-bit ASCII entry, which ApplySymbolSettings stores as
        // format 5. Auto has to be removed first, since it shifts the entries below it by one.
        m_formatList->setCurrentIndex(4);
        FillSizes(false);
        m_sizeList->setCurrentIndex(0);
    }
    m_level = entry;
    symbol->SetEccKind(EccTypeOfEntry(entry));
    ApplySymbolSettings();
}

void CDataMatrixView::ApplySymbolSettings()
{
    CDataMatrix* symbol = Symbol();
    if (!symbol || Initialising() || !Exchange())
        return;
    symbol->SetFormat(m_formatList->currentIndex() + 1);
    const int sizeIndex = m_sizeList->currentIndex();
    if (sizeIndex >= 0) {
        const QPoint size = m_sizeList->itemData(sizeIndex).toPoint();
        symbol->SetSize(size.y(), size.x());
    }
    symbol->SetModuleSize(ToModuleSize(m_moduleSize));
    symbol->ApplyProperties();
}

void CDataMatrixView::OnModuleSizeChosen(int index)
{
    CDataMatrix* symbol = Symbol();
    if (!symbol || Initialising() || index < 0)
        return;
    m_moduleSize = LeadingNumber(m_moduleSizeBox->itemText(index));
    symbol->SetModuleSize(ToModuleSize(m_moduleSize));
    symbol->ApplyProperties();
}

// ---- GS1 Data Matrix --------------------------------------------------------------

CGS1DMatrixView::CGS1DMatrixView(QWidget* parent)
    : CDataMatrixView(463, false, parent)
{
    m_sourceCaption = Numbered(new QLabel(this), 1001);
    m_newButton = Numbered(new QPushButton(tr("New GS1 data..."), this), 1137);
    m_editButton = Numbered(new QPushButton(tr("Edit GS1 data..."), this), 1004);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_newButton);
    buttons->addWidget(m_editButton);
    SourceGrid()->addWidget(AddCaption(0, tr("GS1 data:")), 0, 0);
    SourceGrid()->addWidget(m_sourceCaption, 0, 1);
    SourceGrid()->addLayout(buttons, 1, 1);
    connect(m_newButton, &QPushButton::clicked, this, &CGS1DMatrixView::NewGs1Data);
    connect(m_editButton, &QPushButton::clicked, this, &CGS1DMatrixView::EditGs1Data);
}

QStringList CGS1DMatrixView::ModuleSizeEntries() const
{
    // The sizes GS1 recommends, each on whole dots.
    const int dpi = CBarcode::GetPrinterDpiOrFallback();
    QStringList entries;
    // Each size is rounded to whole printer dots and turned back into thousandths. At 300 dpi,
    // 0.0075 inch is 2.25 dots, so 2 dots and 6.67; 0.01299 inch is 3.897 dots, so 4 dots and
    // 13.33.
    for (double inches : { 0.0075, 0.01299, 0.02, 0.03 })
        entries << CLocaleNumber::FormatFixed(std::trunc(dpi * inches + 0.5) / dpi * 1000, 2);
    return entries;
}

void CGS1DMatrixView::FillSymbolSettings()
{
    CDataMatrixView::FillSymbolSettings();
    if (CElement* element = GetElement())
        m_sourceCaption->setText(element->m_sourceName);
}

// Looks the variable up by name on each call. The result is null when there is no element, no
// source name or no GS1 data variable of that name.
CUccEanData* CGS1DMatrixView::Variable() const
{
    CElement* element = GetElement();
    if (!element || element->m_sourceName.isEmpty())
        return nullptr;
    return DynamicDowncast<CUccEanData>(g_VariableList.FindVariable(kTypeUccEan, element->m_sourceName));
}

void CGS1DMatrixView::NewGs1Data()
{
    CDataMatrix* symbol = Symbol();
    if (!symbol)
        return;
    auto* data = DynamicDowncast<CUccEanData>(g_VariableList.CreateVariable(kTypeUccEan, symbol->m_name));
    if (!data)
        return;
    // The variable is not in the data tree yet, so a cancelled dialog only has to take it out of
    // the list.
    if (!data->CreateWithDialog(this, -1)) {
        g_VariableList.DeleteVariable(data);
        return;
    }
    // The variable the element leaves goes with it when nothing else uses it.
    CUccEanData* previous = Variable();
    // This has to be settled while the element still names its old source, because Variable goes
    // by m_sourceName, which is overwritten below.
    const bool dropPrevious = previous && previous != data && g_DataTree.IsOnlyUsedBy(previous, symbol);
    g_DataTree.AddVariable(data, true);
    // Data that take a field from this very element would feed it from itself.
    const int oldKind = symbol->m_sourceKind;
    const QString oldName = symbol->m_sourceName;
    symbol->m_sourceKind = kSourceGS1Data;
    symbol->m_sourceName = data->GetName();
    // The check is given only the element, so the new kind and name must already be in it; a
    // refusal puts the old pair back.
    if (!g_DataTree.CheckElementSource(symbol)) {
        symbol->m_sourceKind = oldKind;
        symbol->m_sourceName = oldName;
        g_DataTree.RemoveVariable(data);
        g_VariableList.DeleteVariable(data);
        return;
    }
    // The element is linked to its new source before the old variable is removed, so that no link
    // is left to a deleted variable.
    g_DataTree.UpdateElement(symbol, symbol->m_name);
    if (dropPrevious) {
        g_DataTree.RemoveVariable(previous);
        g_VariableList.DeleteVariable(previous);
    }
    symbol->m_designValue = data->BuildPreviewData();
    symbol->ApplyProperties();
    m_sourceCaption->setText(data->GetName());
}

void CGS1DMatrixView::EditGs1Data()
{
    CDataMatrix* symbol = Symbol();
    CUccEanData* data = Variable();
    if (!symbol || !data)
        return;
    // The dialog's result is not looked at: the preview is rebuilt and applied however it was
    // closed.
    data->EditWithDialog(this, -1);
    symbol->m_designValue = data->BuildPreviewData();
    symbol->ApplyProperties();
}
