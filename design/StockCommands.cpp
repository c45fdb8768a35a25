// The new-label wizard's flows and the stock commands of the canvas.

#include <memory>

#include "app/MainFrame.h"
#include "app/ui/PaperDialogs.h"
#include "app/ui/StockPreview.h"
#include "app/ui/WizardPages.h"
#include "design/DesignView.h"
#include "design/ElementView.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"

namespace
{
// OnOpen runs before every showing, also when the operator comes back to a page, so a page can
// take up what other pages have changed since. The result is the dialog's end code, which the
// wizards compare with IDCANCEL, kBack and kNext.
int RunPage(CWizardBase& page)
{
    page.OnOpen();
    return RunModalDialog(page);
}

// The stock design dialog on the current stock, as a new stock (mode 0) or the
// stock edited (mode 1). True when the operator confirmed: the stock is then
// stored and selected.
bool DesignStock(QWidget* parent, int mode)
{
    CPaperDesign dialog(parent);
    // The dialog works on its own m_info, so a cancelled edit leaves g_Paper as it was.
    g_Paper.GetInfo(QString(), dialog.m_info);
    dialog.m_mode = mode;
    dialog.Open();
    if (RunModalDialog(dialog) != IDOK)
        return false;
    // Select is given only the name, so the record must be stored before it can be selected.
    g_Paper.Add(dialog.m_info);
    g_Paper.Select(dialog.m_info.name);
    return true;
}
}

// Splits the page's single choice into two settings: 0 gives orientation 1 and direction 0, 1
// gives 2 and 0, 2 gives 1 and 1, 3 gives 2 and 1. Odd choices set the orientation, choices from 2
// up set the direction.
void CDesignView::WizardOrientation(int choice, int& orientation, int& direction)
{
    orientation = choice == 1 || choice == 3 ? 2 : 1;
    direction = choice >= 2 ? 1 : 0;
}

// The printer part follows only when the stock part ends with Next on its last page. A stock
// already stored by then stays, whether or not the printer part is completed.
void CDesignView::RunNewLabelWizard()
{
    CWizardPage1 page(window());
    if (RunPage(page) == IDCANCEL)
        return;
    if (RunStockWizard())
        RunPrinterWizard();
}

// Walks the stock pages as a small state machine in which the end code of each page picks the next
// one. The pages all edit the same record, so entries survive going back and forth. Cancelling up
// to and including page9 returns false with g_Paper and the printer untouched, since both change
// only after Next on page9.
bool CDesignView::RunStockWizard()
{
    tagPAPERINFO record;
    record.category = LoadResString(63193);
    record.name = LoadResString(63025);
    record.width = 1020;
    record.height = 740;
    record.leftMargin = 0;
    record.columns = 1;
    record.horizontalPitch = 1020;
    record.gapType = 0;
    record.gapSize = 30;
    record.gapOffset = 0;
    record.type = 0;
    record.cornerRadius = 20;

    QWidget* parent = window();
    CWizardPage2 page2(&record, parent);
    CWizardPage4 page4(&record, parent);
    CWizardPage5 page5(&record, parent);
    CWizardPage6A page6A(&record, parent);
    CWizardPage6B page6B(&record, parent);
    CWizardPage7 page7(&record, parent);
    CWizardPage8 page8(&record, parent);
    CWizardPage9 page9(&record, parent);
    CWizardPage10 page10(&record, parent);

    // The page after the margin page, and the one before the column page.
    const auto gapPage = [&]() -> CWizardBase* {
        // The record is captured by reference and read at each step, so changing the gap type or
        // the number of columns after going back alters the route from there on. Gap types other
        // than 0 and 1 have no page of their own.
        switch (record.gapType) {
        case 0:
            return &page6A;
        case 1:
            return &page6B;
        default:
            return nullptr;
        }
    };
    const auto afterGaps = [&]() -> CWizardBase* { return record.columns > 1 ? &page7 : static_cast<CWizardBase*>(&page8); };
    const auto beforeColumns = [&]() -> CWizardBase* {
        CWizardBase* gap = gapPage();
        return gap ? gap : &page5;
    };

    // Two sample routes: gap type 1 with two columns runs 2, 4, 5, 6B, 7, 8, 9, 10, while gap type
    // 2 with one column runs 2, 4, 5, 8, 9, 10.
    CWizardBase* page = &page2;
    while (page != &page10) {
        const int end = RunPage(*page);
        if (end == IDCANCEL)
            return false;
        const bool back = end == CWizardBase::kBack;
        if (page == &page2) {
            // The first page has nothing before it, so any end other than Cancel leads on.
            page = &page4;
        } else if (page == &page4) {
            page = back ? static_cast<CWizardBase*>(&page2) : &page5;
        } else if (page == &page5) {
            if (back)
                page = &page4;
            else if (CWizardBase* gap = gapPage())
                page = gap;
            else
                page = afterGaps();
        } else if (page == &page6A || page == &page6B) {
            page = back ? static_cast<CWizardBase*>(&page5) : afterGaps();
        } else if (page == &page7) {
            page = back ? beforeColumns() : &page8;
        } else if (page == &page8) {
            // Back must mirror the way forward: over the column page if there are several columns,
            // else to the gap page, or to page5 where the gap type has none.
            page = back ? (record.columns > 1 ? &page7 : beforeColumns()) : &page9;
        } else if (page == &page9) {
            if (back) {
                page = &page8;
                continue;
            }
            // From here the wizard takes effect. The stock is stored and selected before the view
            // is refreshed, because the settings pane and the zoom are to follow the new stock.
            // Cancelling page10 afterwards does not take it back.
            record.factory = 0;
            g_Paper.Add(record);
            g_Paper.Select(record.name);
            int orientation = 1, direction = 0;
            WizardOrientation(page8.Orientation(), orientation, direction);
            g_Printer.SetOrientation(orientation);
            g_Printer.GetSettings().printDirection = direction;
            // Drops the picture of the former stock together with its path, so it does not stay
            // behind the new label.
            m_background.ReleaseResources();
            m_background.m_path.clear();
            if (m_frame)
                if (auto* view = qobject_cast<CElementView*>(m_frame->GetRightPane()))
                    view->UpdateLabelSettings();
            ZoomToFit();
            SetModified();
            InvalidateAll();
            page = &page10;
        }
    }
    // Any other end of the closing page keeps the stock but skips the printer part.
    return RunPage(page10) == CWizardBase::kNext;
}

// The pages edit a local copy of the settings. Cancel on any of the three returns before g_Printer
// is touched; only finishing page14 applies the values.
void CDesignView::RunPrinterWizard()
{
    const tagPRINTERSETTINGS& settings = g_Printer.GetSettings();
    PrinterWizardValues values;
    values.printerName = g_Printer.GetPrinterName();
    values.method = settings.printMethod;
    values.speed = settings.printSpeed;
    values.darkness = settings.printDensity;
    // Turns issue modes 2, 3 and 4 into the choices 1, 2 and 3, and anything else into 0.
    // SetIssueMode below takes the choice, not the mode.
    switch (settings.issueMode) {
    case 2:
        values.mediaHandling = 1;
        break;
    case 3:
        values.mediaHandling = 2;
        break;
    case 4:
        values.mediaHandling = 3;
        break;
    default:
        values.mediaHandling = 0;
    }
    values.cutInterval = settings.cutInterval;

    QWidget* parent = window();
    CWizardPage12 page12(&values, parent);
    CWizardPage13 page13(&values, parent);
    CWizardPage14 page14(&values, parent);
    CWizardBase* page = &page12;
    for (;;) {
        const int end = RunPage(*page);
        if (end == IDCANCEL)
            return;
        const bool back = end == CWizardBase::kBack;
        if (page == &page12)
            page = back ? static_cast<CWizardBase*>(&page12) : &page13;
        else if (page == &page13)
            page = back ? static_cast<CWizardBase*>(&page12) : &page14;
        else if (back)
            page = &page13;
        else
            break;
    }

    g_Printer.SelectModel(QString());
    g_Printer.SetPrinterName(values.printerName);
    // The model is fetched after the new printer name is set, so the check below is made against
    // the printer just chosen rather than the former one.
    const tagPRINTERDATA* model = g_Printer.GetModel();
    tagPRINTERSETTINGS& s = g_Printer.GetSettings();
    // A model that prints by direct thermal only forces method 0 whatever the page returned.
    // Without a model the operator's choice stands.
    s.printMethod = model && model->directThermalOnly ? 0 : values.method;
    g_Printer.SetIssueMode(values.mediaHandling, values.cutInterval);
    s.printSpeed = values.speed;
    s.printDensity = values.darkness;
    s.densityAbsolute = 1;
    if (g_Printer.OpenPrinter())
        g_Printer.ClosePrinter();
    // The elements are rendered again only now that method, speed and density are in place, and
    // before the settings pane is told to update.
    g_ElementList.RenderForPrinter(this);
    if (m_frame)
        if (auto* view = qobject_cast<CElementView*>(m_frame->GetRightPane()))
            view->UpdateLabelSettings();
    SetModified();
    InvalidateAll();

    // Everything is already applied when this page shows, so its end code does not matter.
    CWizardPage15 page15(parent);
    RunPage(page15);
}

// The common end of choosing, designing and editing a stock. It expects the stock to be selected
// in g_Paper already. The right pane is refreshed only if it currently holds an element view.
void CDesignView::ApplyStock()
{
    // LoadBackground releases the previous stock's picture and loads, turns
    // and fits the new one's.
    LoadBackground();
    if (m_frame)
        if (auto* view = qobject_cast<CElementView*>(m_frame->GetRightPane()))
            view->UpdateLabelSettings();
    ZoomToFit();
    SetModified();
    InvalidateAll();
}

// A name that g_Paper cannot select also leaves the view unchanged and unmodified.
void CDesignView::ChooseStock()
{
    CPaperSelect dialog(window());
    if (RunModalDialog(dialog) != IDOK)
        return;
    // No name chosen: nothing changes, as for Cancel.
    if (dialog.m_name.isEmpty() || !g_Paper.Select(dialog.m_name))
        return;
    ApplyStock();
}

void CDesignView::DesignNewStock()
{
    if (DesignStock(window(), 0))
        ApplyStock();
}

void CDesignView::EditCurrentStock()
{
    if (DesignStock(window(), 1))
        ApplyStock();
}
