/*
 * Moves the preference variables into the pages of a modal tabbed dialog and, after OK, back out
 * of them. The constructor copies the variables into the pages' public members, and each page
 * fills its controls from those members when it is first shown. Leaving a page or pressing OK has
 * the current page read its controls back, and a refused value keeps the user there. Apply then
 * reads only the members, so it must follow an accepted run. Lengths are converted both ways with
 * the unit captured at opening, even if the user picks another.
 */
#include "app/ui/PreferenceSheet.h"

#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/Preferences.h"
#include "app/ui/DataExchange.h"
#include "app/ui/PreferencePages.h"
#include "design/core/GuideCtrl.h"
#include "platform/StringTable.h"

bool ShowPreferences(QWidget* parent, int command)
{
    CPreferenceSheet sheet(parent, command);
    if (sheet.exec() != QDialog::Accepted)
        return false;
    // The pages belong to the sheet, so their values must be taken before it goes out of scope.
    sheet.Apply();
    return true;
}

// The result is used unchecked as an index into m_pages and as a tab index, so these numbers must
// follow the order in which the constructor lists the pages.
int CPreferenceSheet::StartPage(int command)
{
    switch (command) {
    case 32835:
        return 1;
    case 32836:
        return 2;
    case 32838:
        return 3;
    case 32849:
        return 4;
    case 32841:
        return 5;
    case 32943:
        return 6;
    case 40012:
        return 7;
    case 40011:
        return 8;
    default: // 32834, and 32864 that names no page
        return 0;
    }
}

CPreferenceSheet::CPreferenceSheet(QWidget* parent, int command)
    : QDialog(parent)
    , m_inches(g_GuideCtrl.m_displayUnit == 1)
{
    setWindowTitle(LoadResString(63023));
    m_tabs = new QTabWidget(this);
    // The pages are made without a parent; addTab below puts them under the tab widget, which then
    // deletes them. m_pages only refers to them.
    m_general = new CPreferencePage1;
    m_line = new CPreferencePage2;
    m_box = new CPreferencePage3;
    m_text = new CPreferencePage5;
    m_barcode = new CPreferencePage6;
    m_picture = new CPreferencePage8;
    m_symbol = new CPreferencePage9;
    m_performance = new PerformancePrefsPage;
    m_misc = new MiscPreferencesPage;
    m_pages = { m_general, m_line, m_box, m_text, m_barcode, m_picture, m_symbol, m_performance, m_misc };

    CPreferencePage1& g = *m_general;
    // Integer division drops any remainder and the clamp bounds the index: 270 gives 3, 100 gives
    // 1 and 450 gives 3. Apply multiplies by 90, so after OK a stored 100 becomes 90.
    g.m_rotationIndex = std::clamp(g_RotationAngle / 90, 0, 3);
    g.m_variableOutline = g_VariableOutline;
    g.m_undoLevels = g_UndoLevels;
    g.m_optimiseOnSave = g_OptimiseOnSave != 0;
    g.m_showVarRegions = g_ShowVarRegions != 0;
    g.m_displayUnit = g_GuideCtrl.m_displayUnit;
    g.m_storeRelativePaths = g_StoreRelativePaths != 0;
    g.m_storePrinterSettings = g_StorePrinterSettings != 0;
    g.m_checkPrinterUpdates = g_CheckPrinterUpdates != 0;
    g.m_writeTimeout = g_WriteTimeout;
    g.m_readTimeout = g_ReadTimeout;
    g.m_thumbX = g_ThumbX;
    g.m_thumbY = g_ThumbY;
    g.m_duplicateX = LengthToDisplay(g_DuplicateX, m_inches);
    g.m_duplicateY = LengthToDisplay(g_DuplicateY, m_inches);
    m_line->m_thickness = LengthToDisplay(g_LineThickness, m_inches);
    m_box->m_thickness = LengthToDisplay(g_BoxOutlineThickness, m_inches);
    m_box->m_fillInterior = g_BoxFillInterior != 0;

    CPreferencePage5& t = *m_text;
    t.m_fontType = g_TextFontType == 0 ? 0 : 1;
    if (t.m_fontType == 0)
        t.m_font.SetPrinterFont(g_DefaultFontName, g_DefaultFontSize, -1);
    else
        t.m_font.SetLogFont(&g_TextLogFont);
    t.m_minSize = g_MinPointSize;
    t.m_maxSize = g_MaxPointSize;
    t.m_horzJustify = g_HorzJustify;
    t.m_vertJustify = g_VertJustify;
    t.m_preserveLineBreaks = g_PreserveLineBreaks != 0;
    t.m_handleOverhang = g_HandleOverhang != 0;
    t.m_handleUnderhang = g_HandleUnderhang != 0;
    t.m_addDescent = g_AddDescent != 0;

    CPreferencePage6& b = *m_barcode;
    b.m_type = g_BarcodeType;
    b.m_style = g_BarcodeStyle;
    // A negative height is a marker, not a length, so it passes as -1 without conversion; Apply
    // makes the same test on the way back.
    b.m_height = g_BarcodeHeight < 0 ? -1 : LengthToDisplay(g_BarcodeHeight, m_inches);
    b.m_calcChecksum = g_BarcodeCalcChecksum;
    b.m_showHuman = g_BarcodeShowHuman;

    m_picture->m_constrainStretching = g_ConstrainStretching != 0;
    m_symbol->m_font.SetLogFont(&g_SymbolLogFont);
    m_performance->m_memoryMode = g_ZPLMemoryMode != 0;
    m_performance->m_compression = g_ZPLCompression != 0;
    m_performance->m_graphicFields = g_UseGraphicFields != 0;
    m_misc->m_welcomeDialog = g_WelcomeDialog != 0;
    m_misc->m_outsideDialog = g_OutsideDialog != 0;
    m_misc->m_labelModifiedFromPrint = g_LabelModifiedFromPrint != 0;
    m_misc->m_printerSelectionWarning = g_PrinterSelectionWarning != 0;
    m_misc->m_filterNotSaved = g_FilterNotSaved != 0;

    for (CPreferencePage* page : m_pages) {
        page->m_inches = m_inches;
        m_tabs->addTab(page, page->Caption());
    }
    m_current = StartPage(command);
    m_tabs->setCurrentIndex(m_current);
    // Only the opening page fills its controls here. A page that is never visited keeps the
    // members set above, and Apply writes those back.
    m_pages[size_t(m_current)]->EnsureInitialised();
    // Connected last, because adding the first tab and selecting the start page also emit
    // currentChanged, which would ask a page to read controls that were not yet filled.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CPreferenceSheet::OnPageChanged);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferenceSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPreferenceSheet::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

int CPreferenceSheet::CurrentPage() const
{
    return m_current;
}

void CPreferenceSheet::SetCurrentPage(int index)
{
    // Goes through the tab widget, so OnPageChanged still checks the page being left and may
    // return to it.
    m_tabs->setCurrentIndex(index);
}

// The tab widget already shows the new page when this runs, while m_current still names the one
// being left.
void CPreferenceSheet::OnPageChanged(int index)
{
    if (m_switching)
        return;
    // A page with a refused value cannot be left.
    if (!m_pages[size_t(m_current)]->OnKillActive()) {
        // Going back emits currentChanged again, inside this call; the flag stops that nested call
        // from checking the refused page a second time. If page 0 refuses a move to page 3, the
        // tabs return to 0 and m_current stays 0.
        m_switching = true;
        m_tabs->setCurrentIndex(m_current);
        m_switching = false;
        return;
    }
    m_current = index;
    m_pages[size_t(index)]->EnsureInitialised();
}

void CPreferenceSheet::accept()
{
    // Checking the current page is enough, since every other visited page was read when it was
    // left.
    if (!m_pages[size_t(m_current)]->OnKillActive())
        return;
    QDialog::accept();
}

void CPreferenceSheet::Apply()
{
    const CPreferencePage1& g = *m_general;
    g_RotationAngle = g.m_rotationIndex * 90;
    g_DuplicateX = LengthFromDisplay(g.m_duplicateX, m_inches);
    g_DuplicateY = LengthFromDisplay(g.m_duplicateY, m_inches);

    g_VariableOutline = g.m_variableOutline;
    g_UndoLevels = g.m_undoLevels;
    g_OptimiseOnSave = g.m_optimiseOnSave;
    g_ShowVarRegions = g.m_showVarRegions;
    g_StoreRelativePaths = g.m_storeRelativePaths;
    g_StorePrinterSettings = g.m_storePrinterSettings;
    g_CheckPrinterUpdates = g.m_checkPrinterUpdates;
    g_WriteTimeout = g.m_writeTimeout;
    g_ReadTimeout = g.m_readTimeout;
    g_ThumbX = g.m_thumbX;
    g_ThumbY = g.m_thumbY;

    // The call is a toggle, so it is made only when the chosen unit differs. The conversions below
    // use m_inches and are not affected by it.
    if (g.m_displayUnit != g_GuideCtrl.m_displayUnit)
        g_GuideCtrl.ToggleDisplayUnits();

    g_LineThickness = LengthFromDisplay(m_line->m_thickness, m_inches);
    g_BoxOutlineThickness = LengthFromDisplay(m_box->m_thickness, m_inches);
    g_BoxFillInterior = m_box->m_fillInterior;

    const CPreferencePage5& t = *m_text;
    g_TextFontType = t.m_fontType;
    // Only the variables of the chosen font type are written; those of the other type keep their
    // values. With no printer font set, the default name and size stay as they were.
    if (t.m_fontType == 0) {
        if (t.m_font.m_printerFont) {
            g_DefaultFontName = t.m_font.m_printerFont->name;
            g_DefaultFontSize = t.m_font.m_size;
        }
    } else {
        g_TextLogFont = t.m_font.m_logFont;
    }

    g_HorzJustify = t.m_horzJustify;
    g_VertJustify = t.m_vertJustify;
    g_PreserveLineBreaks = t.m_preserveLineBreaks;
    g_HandleOverhang = t.m_handleOverhang;
    g_HandleUnderhang = t.m_handleUnderhang;
    g_AddDescent = t.m_addDescent;
    g_MaxPointSize = t.m_maxSize;
    // The smallest size never ends up above the largest: 600 against 568 is stored as 568.
    g_MinPointSize = std::min(t.m_minSize, t.m_maxSize);

    const CPreferencePage6& b = *m_barcode;
    g_BarcodeType = b.m_type;
    // Without a symbology the other barcode defaults are reset too, whatever the page still holds.
    if (b.m_type == -1) {
        g_BarcodeStyle.clear();
        g_BarcodeHeight = -1;
        g_BarcodeCalcChecksum = -1;
        g_BarcodeShowHuman = -1;
    } else {
        g_BarcodeStyle = b.m_style;
        g_BarcodeHeight = b.m_height < 0 ? -1 : LengthFromDisplay(b.m_height, m_inches);
        g_BarcodeCalcChecksum = b.m_calcChecksum;
        g_BarcodeShowHuman = b.m_showHuman;
    }

    g_ConstrainStretching = m_picture->m_constrainStretching;
    g_SymbolLogFont = m_symbol->m_font.m_logFont;
    g_ZPLMemoryMode = m_performance->m_memoryMode;
    g_ZPLCompression = m_performance->m_compression;
    g_UseGraphicFields = m_performance->m_graphicFields;
    g_WelcomeDialog = m_misc->m_welcomeDialog;
    g_OutsideDialog = m_misc->m_outsideDialog;
    g_LabelModifiedFromPrint = m_misc->m_labelModifiedFromPrint;
    g_PrinterSelectionWarning = m_misc->m_printerSelectionWarning;
    g_FilterNotSaved = m_misc->m_filterNotSaved;
}
