#include "model/UndoCtrl.h"

#include <new>

#include "app/core/Preferences.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "printing/Printer.h"
#include "variables/DataTree.h"

CUndoCtrl g_UndoCtrl;

CUndoCtrl::~CUndoCtrl() = default;

void CUndoCtrl::AddEvent(int type, CElement* element)
{
    if (m_printMode)
        return;
    std::unique_ptr<CElement> copy;
    if (type == kEventDeleted || type == kEventChanged) {
        copy.reset(DuplicateElement(element));
        if (!copy)
            return;
        copy->ReleaseResources();
    }
    while (int(m_records.size()) - 1 > m_lastDone)
        m_records.pop_back();
    try {
        auto record = std::make_unique<tagEVENTRECORD>();
        record->type = type;
        const bool hasElement = type == kEventAdded || type == kEventDeleted || type == kEventChanged;
        record->element = hasElement ? element : nullptr;
        record->elementId = hasElement && element ? element->GetObjectId() : 0;
        record->copy = std::move(copy);
        m_records.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK);
        m_lastDone = int(m_records.size()) - 1;
        return;
    }
    if (int(m_records.size()) > g_UndoLevels)
        m_records.erase(m_records.begin());
    m_lastDone = int(m_records.size()) - 1;
}

void CUndoCtrl::Clear()
{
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
    if (m_printMode || m_records.empty() || m_lastDone < 0 || m_lastDone >= int(m_records.size()))
        return false;
    tagEVENTRECORD& r = *m_records[size_t(m_lastDone)];
    if (r.type != kEventGroupEnd) {
        Revert(r, view);
        --m_lastDone;
        return true;
    }
    int i = m_lastDone - 1;
    for (; i >= 0 && m_records[size_t(i)]->type != kEventGroupBegin; --i)
        Revert(*m_records[size_t(i)], view);
    m_lastDone = i >= 0 ? i - 1 : -1;
    return true;
}

bool CUndoCtrl::Redo(CView* view)
{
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
    m_lastDone = std::min(i, int(m_records.size()) - 1);
    return true;
}
