/*
 * Edits the grid, margin and ruler settings of g_GuideCtrl in a dialog with three tabs. The
 * constructor copies the settings into page members; each page's OnInitDialog shows its members
 * and ReadControls takes them back. The sheet sees to it that a page is initialised before use and
 * asks it through OnKillActive before it is left or OK closes the dialog. Nothing reaches
 * g_GuideCtrl until Apply hands over the members of all pages in one call.
 */
#include "design/GuideSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ui/DataExchange.h"
#include "design/FormControls.h"
#include "design/core/GuideCtrl.h"
#include "platform/StringTable.h"
#include "platform/View.h"

// --- CGridPage ---

CGridPage::CGridPage(QWidget* parent)
    : CPreferencePage(137, tr("Grid"), parent)
{
    m_show = Numbered(new QCheckBox(tr("&Show the grid"), this), 1060);
    m_snap = Numbered(new QCheckBox(tr("S&nap to the grid"), this), 1061);
    m_editX = Numbered(new QLineEdit(this), 1062);
    m_editY = Numbered(new QLineEdit(this), 1063);
    DataExchange::AddLeadingZero(m_editX);
    DataExchange::AddLeadingZero(m_editY);
    m_unitX = MakeUnitLabel(1019);
    m_unitY = MakeUnitLabel(1020);
    // Only a start value: the sheet sets m_inches after the page is constructed, so OnInitDialog
    // puts in the inch caption where needed.
    m_unitX->setText(tr("mm"));
    m_unitY->setText(tr("mm"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_show, 0, 0, 1, 3);
    grid->addWidget(m_snap, 1, 0, 1, 3);
    grid->addWidget(new QLabel(tr("&Horizontal interval:"), this), 2, 0);
    grid->addWidget(m_editX, 2, 1);
    grid->addWidget(m_unitX, 2, 2);
    grid->addWidget(new QLabel(tr("&Vertical interval:"), this), 3, 0);
    grid->addWidget(m_editY, 3, 1);
    grid->addWidget(m_unitY, 3, 2);
    grid->setRowStretch(4, 1);
}

void CGridPage::OnInitDialog()
{
    m_show->setChecked(m_showGrid);
    m_snap->setChecked(m_snapToGrid);
    DataExchange::SetDouble(m_editX, m_intervalX);
    DataExchange::SetDouble(m_editY, m_intervalY);
    if (m_inches) {
        m_unitX->setText(UnitText());
        m_unitY->setText(UnitText());
    }
}

bool CGridPage::ReadControls()
{
    // The inch limits are round figures of their own and not exact conversions: 39 inches are
    // 990.6 mm, not 1000.
    const double low = m_inches ? 0.04 : 1.0;
    const double high = m_inches ? 39.0 : 1000.0;
    // Both intervals are read into locals first, so a refused one leaves all the page's members as
    // they were. The vertical interval is not looked at until the horizontal one has passed.
    double x = 0, y = 0;
    if (!DataExchange::GetDouble(m_editX, x, low, high) || !DataExchange::GetDouble(m_editY, y, low, high))
        return false;
    m_showGrid = m_show->isChecked();
    m_snapToGrid = m_snap->isChecked();
    m_intervalX = x;
    m_intervalY = y;
    return true;
}

// --- CMarginPage ---

CMarginPage::CMarginPage(QWidget* parent)
    : CPreferencePage(150, tr("Margins"), parent)
{
    m_show = Numbered(new QCheckBox(tr("&Show the printable area of the label"), this), 1081);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_show);
    layout->addStretch(1);
}

void CMarginPage::OnInitDialog()
{
    m_show->setChecked(m_showMargins);
}

bool CMarginPage::ReadControls()
{
    m_showMargins = m_show->isChecked();
    // A check box has no invalid state, so this page does not keep the operator from leaving it.
    return true;
}

// --- CRulerPage ---

CRulerPage::CRulerPage(QWidget* parent)
    : CPreferencePage(151, tr("Rulers"), parent)
{
    m_unitList = Numbered(new QComboBox(this), 1082);
    m_unitList->addItems({ tr("Millimetres"), tr("Inches") });
    m_show = Numbered(new QCheckBox(tr("&Show the rulers"), this), 1083);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("&Units:"), this), 0, 0);
    grid->addWidget(m_unitList, 0, 1);
    grid->addWidget(m_show, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
}

void CRulerPage::OnInitDialog()
{
    // The order of the list is the stored value: 0 for millimetres, 1 for inches.
    m_unitList->setCurrentIndex(m_units);
    m_show->setChecked(m_showRuler);
}

bool CRulerPage::ReadControls()
{
    // Anything but the second entry, including no selection (-1), counts as millimetres.
    m_units = m_unitList->currentIndex() == 1 ? 1 : 0;
    m_showRuler = m_show->isChecked();
    return true;
}

// --- CGuideSheet ---

int CGuideSheet::StartPage(int command)
{
    // The results are positions in m_pages: 0 grid, 1 margins, 2 rulers. A command without a case
    // of its own opens the grid page.
    switch (command) {
    case 32812:
        return 1;
    case 32803:
        return 2;
    default: // 32802, 32817
        return 0;
    }
}

CGuideSheet::CGuideSheet(QWidget* parent, int command)
    : QDialog(parent)
    , m_inches(g_GuideCtrl.m_displayUnit == 1)
{
    setWindowTitle(LoadResString(63114));
    m_tabs = new QTabWidget(this);
    // The pages are made without a parent; addTab below hands them to the tab widget, which then
    // owns them.
    m_grid = new CGridPage;
    m_margins = new CMarginPage;
    m_ruler = new CRulerPage;
    // Tabs are added in this order, so one index serves the tab widget, m_pages and StartPage
    // alike.
    m_pages = { m_grid, m_margins, m_ruler };

    m_grid->m_showGrid = g_GuideCtrl.m_showGrid;
    m_grid->m_snapToGrid = g_GuideCtrl.m_snapToGrid;
    // Shown in the unit in force when the sheet opens: a stored 50 tenths appears as 5 in
    // millimetres.
    m_grid->m_intervalX = LengthToDisplay(g_GuideCtrl.m_gridX, m_inches);
    m_grid->m_intervalY = LengthToDisplay(g_GuideCtrl.m_gridY, m_inches);
    m_margins->m_showMargins = g_GuideCtrl.m_showMargins;
    m_ruler->m_units = g_GuideCtrl.m_displayUnit;
    m_ruler->m_showRuler = g_GuideCtrl.m_showRuler;

    for (CPreferencePage* page : m_pages) {
        // Must be set before EnsureInitialised, because the grid page chooses its unit captions by
        // it, and later its limits.
        page->m_inches = m_inches;
        m_tabs->addTab(page, page->Caption());
    }
    m_current = StartPage(command);
    m_tabs->setCurrentIndex(m_current);
    m_pages[size_t(m_current)]->EnsureInitialised();
    // Connected only after the start page is selected, so that selecting it is not taken for
    // leaving a page.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CGuideSheet::OnPageChanged);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGuideSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGuideSheet::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void CGuideSheet::SetCurrentPage(int index)
{
    m_tabs->setCurrentIndex(index);
}

void CGuideSheet::OnPageChanged(int index)
{
    // Set while a refused change is being undone; the setCurrentIndex that goes back emits
    // currentChanged again, and that call must do nothing.
    if (m_switching)
        return;
    // The tab has already changed when this signal arrives, so m_current still names the page
    // being left. If that page refuses its input, the sheet returns to it and the new page is not
    // initialised.
    if (!m_pages[size_t(m_current)]->OnKillActive()) {
        m_switching = true;
        m_tabs->setCurrentIndex(m_current);
        m_switching = false;
        return;
    }
    m_current = index;
    m_pages[size_t(index)]->EnsureInitialised();
}

void CGuideSheet::accept()
{
    // Only the page in front needs asking: the others passed this test when they were left, or
    // were never opened and still hold the copied settings.
    if (!m_pages[size_t(m_current)]->OnKillActive())
        return;
    QDialog::accept();
}

void CGuideSheet::Apply(CView* view)
{
    // The intervals go back with the unit they were typed in, even if the ruler page now chooses
    // another: 5 typed in a sheet opened in millimetres is stored as 50 tenths although m_units
    // says inches.
    g_GuideCtrl.ApplySheet(view, m_grid->m_showGrid, m_grid->m_snapToGrid,
        LengthFromDisplay(m_grid->m_intervalX, m_inches), LengthFromDisplay(m_grid->m_intervalY, m_inches),
        m_margins->m_showMargins, m_ruler->m_units, m_ruler->m_showRuler);
}

void InstallGuideSheet()
{
    // The hook reports whether settings were applied; after Cancel it returns false and
    // g_GuideCtrl is untouched. A view that is not a QWidget gives the sheet no parent.
    SetGuideSheetHook([](CView* view, int command) {
        CGuideSheet sheet(dynamic_cast<QWidget*>(view), command);
        if (sheet.exec() != QDialog::Accepted)
            return false;
        sheet.Apply(view);
        return true;
    });
}
