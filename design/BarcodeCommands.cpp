// The barcode tool (32848) and the change of a barcode's symbology (32909).
#include <memory>

#include "app/MainFrame.h"
#include "app/core/Preferences.h"
#include "barcode/Barcode.h"
#include "barcode/BarcodeFactory.h"
#include "barcode/GS1DataBar.h"
#include "barcode/UccEanData.h"
#include "barcode/ui/BarcodeSelect.h"
#include "design/DesignView.h"
#include "design/GS1DataBarSelect.h"
#include "design/Selection.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/UndoCtrl.h"
#include "platform/MessageBox.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

namespace
{
constexpr int kGS1128 = 28;
constexpr int kGS1DataMatrix = 30;
constexpr int kGS1DataBar = 31;
constexpr int kQRCode = 32;

bool TakesGS1Data(int id)
{
    return id == kGS1128 || id == kGS1DataMatrix || id == kGS1DataBar;
}

// A new element of the symbology's class, named by the element list; none for
// an id that has no class of its own.
CBarcode* CreateBarcodeElement(int id)
{
    const std::unique_ptr<CBarcode> probe(NewBarcodeOfSymbology(id));
    if (!probe)
        return nullptr;
    return dynamic_cast<CBarcode*>(g_ElementList.CreateElement(probe->GetRuntimeClass()));
}

// A GS1 data variable named like the element, filled in its own dialog with
// the mode, and entered into the dependency graph; none when it cannot be
// made or the dialog is cancelled (the variable is then gone again).
CUccEanData* CreateGS1Data(QWidget* parent, const QString& name, int mode)
{
    auto* data = dynamic_cast<CUccEanData*>(g_VariableList.CreateVariable(kTypeUccEan, name));
    if (!data)
        return nullptr;
    if (!data->CreateWithDialog(parent, mode)) {
        g_VariableList.DeleteVariable(data);
        return nullptr;
    }
    g_DataTree.AddVariable(data, true);
    return data;
}
}

bool CDesignView::UpdateBarcodeCommand(int id, CCmdUI& ui) const
{
    if (id == 32848) {
        ui.SetCheck(m_mouseMode == kModePlaceBarcode);
        return true;
    }
    return id == 32909;
}

bool CDesignView::OnBarcodeCommand(int id)
{
    switch (id) {
    case 32848:
        ArmBarcode();
        return true;
    case 32909:
        if (m_selection.ChangeBarcodeType(this)) {
            SetModified();
            InvalidateAll();
        }
        return true;
    default:
        return false;
    }
}

void CDesignView::ArmBarcode()
{
    SetMouseMode(kModeSelect, QCursor(Qt::ArrowCursor));
    m_selection.DeselectAll(this);
    int id = g_BarcodeType;
    if (id == -1) {
        CBarcodeSelect chooser(this);
        if (chooser.exec() != QDialog::Accepted)
            return;
        id = chooser.GetSelectedId();
    }
    CBarcode* barcode = CreateBarcodeElement(id);
    if (!barcode)
        return;
    if (id == kGS1DataBar) {
        CGS1DataBarSelect picker(this);
        if (picker.exec() != QDialog::Accepted) {
            g_ElementList.DeleteElement(barcode);
            return;
        }
        static_cast<CGS1DataBar*>(barcode)->SetDataBarType(picker.GetIndex());
    }
    if (TakesGS1Data(id)) {
        // Only expanded DataBar carries a free list of AIs; the other variants
        // hold one GTIN.
        const auto* dataBar = dynamic_cast<const CGS1DataBar*>(barcode);
        const int mode = dataBar && dataBar->GetVariant() != CGS1DataBar::kExpanded ? 1 : -1;
        CUccEanData* data = CreateGS1Data(this, barcode->GetName(), mode);
        if (!data) {
            g_ElementList.DeleteElement(barcode);
            return;
        }
        barcode->SetDataSource(kSourceGS1Data, data->GetName());
        g_DataTree.UpdateElement(barcode, QString());
    }
    // The barcode takes its place with the click: until then it has no
    // bounds, so that it is neither drawn nor left on the label when the
    // operator turns to something else.
    barcode->SetBounds(CRect());
    BeginPlacing(barcode, kModePlaceBarcode);
}

bool CSelection::ChangeBarcodeType(CDesignView* view)
{
    auto* old = dynamic_cast<CBarcode*>(m_anchor);
    if (!old || old->GetKind() != kKindBarcode)
        return false;
    if (old->GetSourceKind() != kSourceFixed) {
        AppMessageBox(63174, MB_OK);
        return false;
    }
    // An element that feeds others cannot go (the graph says so, 63093): ask
    // before the operator chooses anything.
    if (!g_DataTree.CanDeleteElement(old))
        return false;
    CBarcodeSelect chooser(view);
    if (chooser.exec() != QDialog::Accepted)
        return false;
    const int id = chooser.GetSelectedId();
    if (id == old->GetSymbologyRow() || id == kQRCode)
        return false;
    {
        const std::unique_ptr<CBarcode> probe(NewBarcodeOfSymbology(id));
        if (!probe)
            return false;
    }
    CUccEanData* data = nullptr;
    if (TakesGS1Data(id)) {
        data = CreateGS1Data(view, old->GetName(), -1);
        if (!data)
            return false;
    }
    // The new element is made before the old one goes, so that a failure
    // leaves the label as it was.
    CBarcode* barcode = CreateBarcodeElement(id);
    if (!barcode) {
        if (data) {
            g_DataTree.RemoveVariable(data);
            g_VariableList.DeleteVariable(data);
        }
        return false;
    }
    const QString name = old->GetName();
    const QPoint origin = old->m_barOrigin;
    const int rotation = old->GetRotation();

    // One step of the history: Undo takes the new barcode away and brings the
    // old one back.
    CUndoGroup group(true);
    g_UndoCtrl.AddEvent(kEventDeleted, old);
    old->InvalidateBounds(view, true);
    Remove(old);
    // The right pane lets go of the element before it goes.
    ShowAnchor(view);
    g_DataTree.RemoveElement(old);
    g_ElementList.DeleteElement(old);

    barcode->SetName(name);
    barcode->BeginCreate(view, origin.x(), origin.y());
    if (data) {
        barcode->SetDataSource(kSourceGS1Data, data->GetName());
        g_DataTree.UpdateElement(barcode, barcode->GetName());
    }
    if (rotation > 0) {
        // Turns by the rotation preference until the old direction is
        // reached; at least one turn, at most three.
        for (int turn = 0; turn < 3; ++turn) {
            barcode->Rotate(view);
            if (barcode->GetRotation() == rotation)
                break;
        }
    }
    if (!Add(barcode)) {
        g_UndoCtrl.AddEvent(kEventAdded, barcode);
        return true;
    }
    SetAnchor(view, barcode);
    g_UndoCtrl.AddEvent(kEventAdded, barcode);
    return true;
}
