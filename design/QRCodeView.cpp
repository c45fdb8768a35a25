/*
 * Carries the error-correction level, the mask and the module size between the controls and the QR
 * code element. FillSymbolSettings copies from the element to the controls; ApplySymbolSettings
 * and OnModuleSizeChosen write back and finish with ApplyProperties. Both writers do nothing while
 * the form is initialising, so filling the controls cannot change the element.
 */
#include "design/QRCodeView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/ui/DataExchange.h"
#include "barcode/QRCode.h"
#include "design/FieldEntry.h"
#include "design/FormControls.h"
#include "variables/LocaleNumber.h"

CQRCodeView::CQRCodeView(QWidget* parent)
    : CTwoDCodeView(536, true, parent)
{
    m_levelList = Numbered(new QComboBox(this), 1465);
    m_levelList->addItems({ tr("L - 7%"), tr("M - 15%"), tr("Q - 25%"), tr("H - 30%") });
    m_maskList = Numbered(new QComboBox(this), 1162);
    m_maskList->addItem(tr("Automatic"));
    for (int mask = 0; mask < 8; ++mask)
        m_maskList->addItem(QString::number(mask));
    m_moduleSizeBox = Numbered(new QComboBox(this), 1126);
    m_moduleSizeBox->setEditable(true);
    m_moduleSizeBox->setInsertPolicy(QComboBox::NoInsert);

    AddSymbolRow(tr("Error correction:"), m_levelList);
    AddSymbolRow(tr("Mask:"), m_maskList);
    AddSymbolRow(tr("Module size:"), m_moduleSizeBox, AddCaption(0, tr("1/1000 inch")));

    // activated comes only from the operator; a typed module size is read
    // when the operator ends the entry.
    connect(m_levelList, &QComboBox::activated, this, [this] { ApplySymbolSettings(); });
    connect(m_maskList, &QComboBox::activated, this, [this] { ApplySymbolSettings(); });
    CFieldEntry::Watch(m_moduleSizeBox, [this] {
        // When the exchange fails, the watcher gets false and the element keeps its settings.
        if (!Exchange())
            return false;
        ApplySymbolSettings();
        return true;
    });
    connect(m_moduleSizeBox, &QComboBox::activated, this, &CQRCodeView::OnModuleSizeChosen);
}

CQRCode* CQRCodeView::Symbol() const
{
    // Null when the current element is missing or of another kind; the callers test for that.
    return dynamic_cast<CQRCode*>(GetElement());
}

void CQRCodeView::FillSymbolSettings()
{
    CQRCode* symbol = Symbol();
    if (!symbol)
        return;
    m_levelList->setCurrentIndex(symbol->GetLevel());
    // "Automatic" takes entry 0, so mask -1 selects entry 0 and mask 7 entry 8; applying subtracts
    // the 1 again.
    m_maskList->setCurrentIndex(symbol->GetMask() + 1);
    m_moduleSizeBox->clear();
    m_moduleSizeBox->addItems(DotSizeEntries(20));
    // Qt makes the first added entry current; clearing the index lets the text show the element's
    // own width.
    m_moduleSizeBox->setCurrentIndex(-1);
    m_moduleSizeBox->setEditText(CLocaleNumber::FormatFixed(double(symbol->GetModuleWidth()), 2));
}

void CQRCodeView::ApplySymbolSettings()
{
    CQRCode* symbol = Symbol();
    if (!symbol || Initialising() || !Exchange())
        return;
    symbol->SetLevel(m_levelList->currentIndex());
    symbol->SetMask(m_maskList->currentIndex() - 1);
    // Any text may stand in the box; only a size above 0 is taken, on whole dots.
    double typed = 0;
    // Text that is no number leaves the old width, while the level and mask set above still take
    // effect.
    if (DataExchange::ReadDouble(m_moduleSizeBox->currentText(), typed) && typed > 0)
        symbol->m_moduleWidth = float(CBarcode::SnapToDots(typed));
    symbol->ApplyProperties();
}

void CQRCodeView::OnModuleSizeChosen(int index)
{
    CQRCode* symbol = Symbol();
    if (!symbol || Initialising() || index < 0)
        return;
    // The entries are whole dots already.
    symbol->m_moduleWidth = float(LeadingNumber(m_moduleSizeBox->itemText(index)));
    symbol->ApplyProperties();
}
