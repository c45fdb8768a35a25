/*
 * Keeps a linear undo and redo history of element edits. Records sit in one vector, and m_lastDone
 * is the index of the last one in effect: Undo reverts that record and steps back, Redo reapplies
 * the next one, and appending drops whatever lay ahead. Records own the elements or states that
 * are out of the label, and undoing or redoing moves them between record and element list. Edits
 * made through the property pane are gathered in m_watch and become a single record in
 * SettleWatch, which runs before any other event, undo or redo so that the order stays true.
 */
#include "model/UndoCtrl.h"

#include <new>
#include <utility>

#include "app/core/Preferences.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "printing/Printer.h"
#include "variables/DataTree.h"

CUndoCtrl g_UndoCtrl;

// Defined here because the header just declares CElement, and destroying the records' copies needs
// the full type.
CUndoCtrl::~CUndoCtrl() = default;

namespace
{
// What the label file would hold of the element: two states that store the
// same bytes draw and print the same.
QByteArray StoredBytes(const CElement& element)
{
    // The progress dialog is set aside while the element is written, so that this internal write
    // cannot reach it, and is put back afterwards.
    CProgressDialog* progress = g_ProgressDlg;
    g_ProgressDlg = nullptr;
    CArchive ar;
    ar.WriteObject(&element);
    g_ProgressDlg = progress;
    return ar.Buffer();
}
}

void CUndoCtrl::AddEvent(int type, CElement* element)
{
    if (m_printMode)
        return;
    SettleWatch();
    std::unique_ptr<CElement> copy;
    if (type == kEventDeleted || type == kEventChanged) {
        // The copy holds the state at the time of the call, so a change or deletion has to be
        // announced before it is made. An added element needs no copy: TakeOut later moves the
        // element itself into the record.
        copy.reset(DuplicateElement(element));
        if (!copy)
            return;
        copy->ReleaseResources();
    }
    std::unique_ptr<tagEVENTRECORD> record;
    try {
        record = std::make_unique<tagEVENTRECORD>();
    } catch (const std::bad_alloc&) {
        // The edit goes ahead unrecorded, so the records that could be redone no longer match the
        // label and are dropped.
        while (int(m_records.size()) - 1 > m_lastDone)
            m_records.pop_back();
        AppMessageBox(63000, MB_OK);
        return;
    }
    record->type = type;
    const bool hasElement = type == kEventAdded || type == kEventDeleted || type == kEventChanged;
    record->element = hasElement ? element : nullptr;
    record->elementId = hasElement && element ? element->GetObjectId() : 0;
    record->copy = std::move(copy);
    Append(std::move(record));
}

void CUndoCtrl::Append(std::unique_ptr<tagEVENTRECORD> record)
{
    // With five records and m_lastDone at 2, the records at 4 and 3 go.
    while (int(m_records.size()) - 1 > m_lastDone)
        m_records.pop_back();
    try {
        m_records.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK);
        m_lastDone = int(m_records.size()) - 1;
        return;
    }
    // The oldest record makes room. It may be the beginning of a group, which is why Undo can cope
    // with a group that has none.
    if (int(m_records.size()) > g_UndoLevels)
        m_records.erase(m_records.begin());
    m_lastDone = int(m_records.size()) - 1;
}

void CUndoCtrl::WatchElement(CElement* element)
{
    SettleWatch();
    if (!element || m_printMode)
        return;
    // An element of a class without a copy cannot be undone, as for AddEvent.
    std::unique_ptr<CElement> copy(DuplicateElement(element));
    if (!copy)
        return;
    m_watch.stored = StoredBytes(*element);
    m_watch.seen = m_watch.stored;
    copy->ReleaseResources();
    m_watch.copy = std::move(copy);
    m_watch.elementId = element->GetObjectId();
}

bool CUndoCtrl::WatchedElementChanged() const
{
    if (!m_watch.copy)
        return false;
    // An element that has left the list counts as unchanged, since there is nothing to exchange
    // its copy with.
    const CElement* element = g_ElementList.FindById(m_watch.elementId);
    return element && StoredBytes(*element) != m_watch.stored;
}

void CUndoCtrl::SettleWatch()
{
    if (!m_watch.copy)
        return;
    const CElement* watched = g_ElementList.FindById(m_watch.elementId);
    const QByteArray now = watched ? StoredBytes(*watched) : QByteArray();
    const bool changed = watched && now != m_watch.stored;
    // Compared with what was last taken, not with the start of the watch: if the pane's change was
    // taken and then set back by hand, no record results, yet the label differs from what the
    // caller last knew.
    if (watched && now != m_watch.seen)
        m_paneChangeUntaken = true;
    Watch watch = std::move(m_watch);
    m_watch = Watch();
    if (!changed)
        return;
    std::unique_ptr<tagEVENTRECORD> record;
    try {
        record = std::make_unique<tagEVENTRECORD>();
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK);
        return;
    }
    record->type = kEventChanged;
    record->element = g_ElementList.FindById(watch.elementId);
    record->elementId = watch.elementId;
    record->copy = std::move(watch.copy);
    Append(std::move(record));
}

bool CUndoCtrl::TakePaneChange()
{
    if (m_printMode)
        return false;
    // Asking clears the flag, so a change already settled into the history is reported once. In
    // print mode the flag is left for later.
    bool changed = std::exchange(m_paneChangeUntaken, false);
    if (!m_watch.copy)
        return changed;
    if (const CElement* element = g_ElementList.FindById(m_watch.elementId)) {
        QByteArray now = StoredBytes(*element);
        if (now != m_watch.seen) {
            m_watch.seen = std::move(now);
            changed = true;
        }
    }
    return changed;
}

bool CUndoCtrl::CanUndo() const
{
    // A pending pane change counts, because Undo settles it into a record before looking for one.
    return !m_printMode && (m_lastDone >= 0 || WatchedElementChanged());
}

bool CUndoCtrl::CanRedo() const
{
    // A pending pane change rules redo out: settling it appends a record, and that drops those
    // ahead.
    return !m_printMode && m_lastDone < int(m_records.size()) - 1 && !WatchedElementChanged();
}

void CUndoCtrl::SetPrintMode(bool on)
{
    // The pane's edits made before print mode stay undoable.
    if (on)
        SettleWatch();
    m_printMode = on;
}

void CUndoCtrl::Clear()
{
    m_watch = Watch();
    m_paneChangeUntaken = false;
    m_records.clear();
    m_lastDone = -1;
}

void CUndoCtrl::ReplaceElement(CElement* oldElement, CElement* newElement)
{
    if (oldElement)
        ReplaceElementId(oldElement->GetObjectId(), newElement);
}

void CUndoCtrl::ReplaceElementId(quint64 oldId, CElement* newElement)
{
    // Records of one element must all follow it to its new identity, or older steps would no
    // longer find it. Identity 0 marks records without an element and is left alone.
    for (auto& r : m_records)
        if (r->elementId == oldId && oldId != 0) {
            r->element = newElement;
            r->elementId = newElement->GetObjectId();
        }
}

// The element leaves the label into the record.
void CUndoCtrl::TakeOut(tagEVENTRECORD& record)
{
    CElement* element = g_ElementList.FindById(record.elementId);
    if (!element)
        return;
    g_DataTree.RemoveElement(element);
    // The record takes over the element itself, not a duplicate, so BringBack can return the same
    // object.
    record.copy = g_ElementList.Detach(element);
    record.copy->ReleaseResources();
}

// The record's copy comes back into the label, drawn last.
void CUndoCtrl::BringBack(tagEVENTRECORD& record, CView* view)
{
    if (!record.copy)
        return;
    CElement* element = record.copy.release();
    g_ElementList.AddElement(element);
    element->RestoreResources(view);
    g_DataTree.AddElement(element, 1);
}

// The record's copy and the element in the label change places.
void CUndoCtrl::Exchange(tagEVENTRECORD& record, CView* view)
{
    CElement* current = g_ElementList.FindById(record.elementId);
    if (!record.copy || !current)
        return;
    CElement* incoming = record.copy.release();
    // The replaced element becomes the record's copy, so the same exchange serves undo and redo
    // alike.
    std::unique_ptr<CElement> outgoing = g_ElementList.Replace(current, incoming);
    incoming->RestoreResources(view);
    g_DataTree.RemoveElement(outgoing.get());
    g_DataTree.AddElement(incoming, 1);
    outgoing->ReleaseResources();
    const quint64 oldId = outgoing->GetObjectId();
    record.copy = std::move(outgoing);
    ReplaceElementId(oldId, incoming);
}

void CUndoCtrl::Revert(tagEVENTRECORD& record, CView* view)
{
    switch (record.type) {
    case kEventAdded:
        TakeOut(record);
        break;
    case kEventDeleted: {
        // BringBack empties record.copy, so the pointer is kept here. The copy is a duplicate with
        // an identity of its own, to which the element's other records are then moved.
        CElement* copy = record.copy.get();
        BringBack(record, view);
        if (copy)
            ReplaceElementId(record.elementId, copy);
        break;
    }
    case kEventChanged:
        Exchange(record, view);
        break;
    case kEventOrientation:
        // Turning between the two orientations is its own inverse, so Reapply does the same and
        // the record needs no data.
        g_Printer.SetOrientation(g_Printer.GetOrientation() == 1 ? 2 : 1);
        break;
    default:
        break;
    }
}

void CUndoCtrl::Reapply(tagEVENTRECORD& record, CView* view)
{
    switch (record.type) {
    case kEventAdded:
        BringBack(record, view);
        break;
    case kEventDeleted:
        TakeOut(record);
        break;
    case kEventChanged:
        Exchange(record, view);
        break;
    case kEventOrientation:
        g_Printer.SetOrientation(g_Printer.GetOrientation() == 1 ? 2 : 1);
        break;
    default:
        break;
    }
}

bool CUndoCtrl::Undo(CView* view)
{
    if (!m_printMode)
        SettleWatch();
    if (m_printMode || m_records.empty() || m_lastDone < 0 || m_lastDone >= int(m_records.size()))
        return false;
    tagEVENTRECORD& r = *m_records[size_t(m_lastDone)];
    if (r.type != kEventGroupEnd) {
        Revert(r, view);
        --m_lastDone;
        return true;
    }
    // A group is reverted from its newest record to its oldest: with the beginning at 3 and the
    // end at 6, records 5 and 4 are reverted and m_lastDone becomes 2.
    int i = m_lastDone - 1;
    for (; i >= 0 && m_records[size_t(i)]->type != kEventGroupBegin; --i)
        Revert(*m_records[size_t(i)], view);
    m_lastDone = i >= 0 ? i - 1 : -1;
    return true;
}

bool CUndoCtrl::Redo(CView* view)
{
    // Settling may add a record and so drop those ahead; the check below then finds nothing to
    // redo.
    if (!m_printMode)
        SettleWatch();
    if (m_printMode || m_lastDone == int(m_records.size()) - 1)
        return false;
    tagEVENTRECORD& r = *m_records[size_t(m_lastDone + 1)];
    if (r.type != kEventGroupBegin) {
        Reapply(r, view);
        ++m_lastDone;
        return true;
    }
    int i = m_lastDone + 2;
    for (; i < int(m_records.size()) && m_records[size_t(i)]->type != kEventGroupEnd; ++i)
        Reapply(*m_records[size_t(i)], view);
    // Stops on the group's end record, so that the next Undo sees a group. If the group was not
    // closed, it stops on the last record.
    m_lastDone = std::min(i, int(m_records.size()) - 1);
    return true;
}
