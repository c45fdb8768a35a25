#pragma once

#include <memory>
#include <vector>

#include <QByteArray>

#include "platform/Object.h"

class CElement;
class CView;

enum EventType {
    kEventAdded = 0,
    kEventDeleted = 1,
    kEventChanged = 2,
    kEventGroupBegin = 3,
    kEventGroupEnd = 4,
    kEventOrientation = 5,
};

// One record of the history. The element may be in the element list or may be
// gone; it is recognised by its identity, never by its address, which a later
// element can reuse. The copy is owned by the record.
struct tagEVENTRECORD {
    int type = 0;
    CElement* element = nullptr;
    quint64 elementId = 0;
    std::unique_ptr<CElement> copy;
};

// The history of the operator's edits of the label's elements, bounded by the
// "UndoLevels" preference, with groups and the turn of the label orientation.
class CUndoCtrl : public CObject
{
public:
    CUndoCtrl() = default;
    ~CUndoCtrl() override;
    CUndoCtrl(const CUndoCtrl&) = delete;
    CUndoCtrl& operator=(const CUndoCtrl&) = delete;

    void AddEvent(int type, CElement* element);
    bool Undo(CView* view);
    bool Redo(CView* view);
    bool CanUndo() const;
    bool CanRedo() const;
    void Clear();
    // The element the property pane begins to show (NULL: none). Everything
    // the pane changes in it until the pane shows another element is undone
    // in one step; as long as the element stays as it was, the history holds
    // no record of it, so that selecting an element is no step of its own.
    void WatchElement(CElement* element);
    // Whether the pane changed the label since this was last asked: the
    // element it shows differs from what it was then, or a change of the pane
    // went into the history meanwhile. The pane's edits reach the history
    // only when it shows another element, so the document learns of them
    // here, before it is saved or closed.
    bool TakePaneChange();
    // While the elements are in print mode they hold the values being printed
    // (a record's fields, a counter's number): the history then takes no
    // record and undoes or redoes nothing, so that no copy of those values
    // can come back into the design. The records made before stay.
    void SetPrintMode(bool on);
    bool IsInPrintMode() const { return m_printMode; }
    void ReplaceElement(CElement* oldElement, CElement* newElement);

    int GetCount() const { return int(m_records.size()); }
    int GetLastDone() const { return m_lastDone; }
    const tagEVENTRECORD& GetRecord(int i) const { return *m_records[size_t(i)]; }

private:
    void Revert(tagEVENTRECORD& record, CView* view);
    void Reapply(tagEVENTRECORD& record, CView* view);
    void Exchange(tagEVENTRECORD& record, CView* view);
    void TakeOut(tagEVENTRECORD& record);
    void BringBack(tagEVENTRECORD& record, CView* view);
    void ReplaceElementId(quint64 oldId, CElement* newElement);
    bool WatchedElementChanged() const;
    // The watched element's state goes into the history when the element
    // changed since; the watch ends either way.
    void SettleWatch();
    void Append(std::unique_ptr<tagEVENTRECORD> record);

    struct Watch {
        quint64 elementId = 0;
        std::unique_ptr<CElement> copy;
        QByteArray stored;
        // What the element held when the pane's changes were last taken.
        QByteArray seen;
    };
    Watch m_watch;
    std::vector<std::unique_ptr<tagEVENTRECORD>> m_records;
    int m_lastDone = -1;
    bool m_printMode = false;
    // A change of the pane went into the history and was not taken yet.
    bool m_paneChangeUntaken = false;
};

extern CUndoCtrl g_UndoCtrl;

// Brackets the edits of its lifetime as one group of the history when open:
// undone and redone as one step.
class CUndoGroup
{
public:
    explicit CUndoGroup(bool open)
        : m_open(open)
    {
        if (m_open)
            g_UndoCtrl.AddEvent(kEventGroupBegin, nullptr);
    }
    ~CUndoGroup() { Close(); }
    CUndoGroup(const CUndoGroup&) = delete;
    CUndoGroup& operator=(const CUndoGroup&) = delete;
    void Close()
    {
        if (m_open)
            g_UndoCtrl.AddEvent(kEventGroupEnd, nullptr);
        m_open = false;
    }

private:
    bool m_open;
};
