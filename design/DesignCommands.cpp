// The canvas's printer, stock, wizard, data-source, preference and log-off
// commands.

#include <algorithm>

#include "app/MainFrame.h"
#include "app/ui/PreferenceSheet.h"
#include "app/ui/StockPreview.h"
#include "database/DataSourceProperties.h"
#include "database/DatabaseLink.h"
#include "database/ui/DataStoreDlg.h"
#include "design/DesignView.h"
#include "design/ElementView.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "printing/Printer.h"
#include "users/UserList.h"
#include "variables/VariableList.h"
#include "variables/ui/VariableSheet.h"

namespace
{
constexpr int kPreferenceCommands[] = { 32834, 32835, 32836, 32838, 32841, 32849, 32864, 32943, 40011, 40012 };

bool IsPreferenceCommand(int id)
{
    return std::find(std::begin(kPreferenceCommands), std::end(kPreferenceCommands), id)
        != std::end(kPreferenceCommands);
}

// The printer as the label file keeps it: queue, model and settings.
QByteArray LabelPrinterPart()
{
    CArchive ar;
    g_Printer.Serialize(ar);
    return ar.Buffer();
}
}

const std::vector<int>& CDesignView::SetupCommands()
{
    static const std::vector<int> ids = [] {
        std::vector<int> list = { // Printer and stock.
            32925, 32842, 32845, 32846,
            // The new-label and printer wizards.
            32945, 32948, 32949,
            // The data source.
            32933, 32941, 32865, 32907, 32866, 32852,
            // Log off.
            32904 };
        list.insert(list.end(), std::begin(kPreferenceCommands), std::end(kPreferenceCommands));
        return list;
    }();
    return ids;
}

bool CDesignView::UpdateSetupCommand(int id, CCmdUI& ui) const
{
    const CDatabaseLink& link = g_DatabaseLink;
    switch (id) {
    case 32846:
        // Only a stock of the operator's own can be edited.
        ui.Enable(g_Paper.m_current.factory == 0);
        return true;
    case 32933:
        ui.Enable(link.m_jet);
        return true;
    case 32941:
        ui.Enable(link.m_jet && link.m_mode == 0);
        return true;
    case 32865:
        ui.Enable(link.m_jet && link.m_mode != 1);
        return true;
    case 32907:
        ui.Enable(link.m_jet && link.m_mode == -1
            && (g_ElementList.HasKeyboardInput() || g_VariableList.HasKeyboardDateTime()
                || g_VariableList.HasOptionList()));
        return true;
    case 32866:
    case 32852:
        ui.Enable(link.m_jet && link.m_mode != -1);
        return true;
    case 32904:
        ui.Enable(g_UserList.IsLoginOn());
        return true;
    default: {
        // The others are always enabled.
        const auto& ids = SetupCommands();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    }
}

bool CDesignView::OnSetupCommand(int id)
{
    if (IsPreferenceCommand(id)) {
        ShowPreferences(this, id);
        InvalidateAll();
        return true;
    }
    switch (id) {
    case 32925:
        EditPrinterSettings();
        break;
    case 32842:
        ChooseStock();
        break;
    case 32845:
        DesignNewStock();
        break;
    case 32846:
        EditCurrentStock();
        break;
    case 32945:
    case 32948:
        RunNewLabelWizard();
        break;
    case 32949:
        RunPrinterWizard();
        break;
    case 32933:
        OnDataSource();
        break;
    case 32941:
        NewDataSource();
        break;
    case 32865:
        LinkDataSource();
        break;
    case 32907:
        if (RunStoreDialog(this))
            SetModified();
        break;
    case 32866:
        RemoveDataSource();
        break;
    case 32852:
        DataSourceSettings();
        break;
    case 32904:
        LogOff();
        break;
    default:
        return false;
    }
    return true;
}

void CDesignView::UpdateSettingsPane()
{
    if (m_frame)
        if (auto* view = qobject_cast<CElementView*>(m_frame->GetRightPane()))
            view->UpdateLabelSettings();
}

void CDesignView::EditPrinterSettings()
{
    const QByteArray before = LabelPrinterPart();
    if (!g_Printer.EditSettings(this))
        return;
    // Barcodes and pictures of text are drawn in the printer's dots.
    g_ElementList.RenderForPrinter(this);
    UpdateSettingsPane();
    // An OK that leaves the label's printer as it was leaves the label as it was.
    if (LabelPrinterPart() != before)
        SetModified();
    InvalidateAll();
}

bool CDesignView::RunSourceWizard()
{
    QString field;
    return RunDataSourceWizard(this, g_DatabaseLink, false, field);
}

bool CDesignView::RunStoreDialog(QWidget* owner)
{
    CSignData* document = GetDocument();
    if (!document)
        return false;
    CDataStoreDlg dialog(*document, owner);
    return RunModalDialog(dialog) == IDOK;
}

// An element whose form shows may have changed from a database field to a
// keyboard input.
void CDesignView::AfterInputsChanged()
{
    RefreshRightPane();
    InvalidateAll();
}

void CDesignView::OnDataSource()
{
    bool changed = false;
    switch (g_DatabaseLink.m_mode) {
    case -1:
        changed = RunSourceWizard();
        break;
    case 0:
        changed = ShowDataSourceProperties(this, g_DatabaseLink);
        break;
    case 1:
        changed = RunStoreDialog(nullptr);
        break;
    default:
        break;
    }
    if (changed)
        SetModified();
}

// After the wizard ran for another source over a label whose elements read
// the one before: a source chosen keeps each element whose field it has, by
// name, and turns the others into keyboard inputs; none chosen leaves the
// label without a source, every such element a keyboard input. Answers the
// message that says which.
int CDesignView::KeepFieldsOfNewSource(bool chosen)
{
    if (!chosen) {
        // Whatever a cancelled wizard opened goes too: the label has no source.
        g_DatabaseLink.Close();
        g_ElementList.DropDatabaseInputs();
        AfterInputsChanged();
        return 63330;
    }
    if (g_ElementList.CheckDatabaseInputs())
        return 63329;
    AfterInputsChanged();
    return 63331;
}

void CDesignView::NewDataSource()
{
    if (AppMessageBox(63328, MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    g_DatabaseLink.Close();
    const int told = KeepFieldsOfNewSource(RunSourceWizard());
    AppMessageBox(told, told == 63329 ? MB_OK | MB_ICONINFORMATION : MB_OK | MB_ICONWARNING);
    SetModified();
}

void CDesignView::LinkDataSource()
{
    const int mode = g_DatabaseLink.m_mode;
    if (mode == 1)
        return;
    const bool fields = mode == 0 && g_ElementList.HasDatabaseInput(nullptr);
    if (fields && AppMessageBox(63034, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    if (mode == 0) {
        g_DatabaseLink.Close();
        SetModified();
    }
    const bool chosen = RunSourceWizard();
    if (chosen)
        SetModified();
    // Only the elements whose field the new source lacks change, and the
    // operator hears of them.
    if (fields)
        if (const int told = KeepFieldsOfNewSource(chosen); told != 63329)
            AppMessageBox(told, MB_OK | MB_ICONWARNING);
}

void CDesignView::RemoveDataSource()
{
    const int mode = g_DatabaseLink.m_mode;
    if (mode == -1)
        return;
    if (mode == 0 && (g_ElementList.HasDatabaseInput(nullptr) || g_VariableList.UsesDatabaseField())) {
        if (AppMessageBox(63033, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return;
        g_ElementList.DropDatabaseInputs();
        g_VariableList.DropDatabaseInputs();
        AfterInputsChanged();
    }
    g_DatabaseLink.Close();
    SetModified();
}

void CDesignView::DataSourceSettings()
{
    switch (g_DatabaseLink.m_mode) {
    case 0:
        if (ShowDataSourceProperties(this, g_DatabaseLink))
            SetModified();
        break;
    case 1:
        if (RunStoreDialog(nullptr))
            SetModified();
        break;
    default:
        break;
    }
}

// A log-on refused or cancelled closes the main window as its close box
// does: a modified label is offered for saving first, and cancelling that
// keeps the program running with the user it had.
void CDesignView::LogOff()
{
    if (g_UserList.Login(true))
        return;
    if (m_frame)
        m_frame->close();
}
