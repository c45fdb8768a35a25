#pragma once

#include <QPoint>

#include <vector>

#include "platform/Geometry.h"

class CDC;
class CDesignView;
class CElement;
class QMenu;

// The pivot of a rotation of several elements about the union rectangle
// (l, t, r, b), by the index of the rotate dialog's button: 0 top left,
// 1 top middle, 2 top right, 3 middle left, 4 centre, 5 middle right,
// 6 bottom left, 7 bottom middle, 8 bottom right.
QPoint RotatePivot(const CRect& unionRect, int index);

// The selected elements of the canvas and, among them, the anchor: the
// element whose form the right pane shows and against which alignment, size
// and font matching work. A member of CDesignView; points are label units.
//
// The selection only refers to elements: g_ElementList owns them all, and
// clearing the selection never deletes one. An element is selected exactly
// when it is in the list; its own selection state (CElement::SetSelectState)
// says 0 not selected, 1 selected, 2 selected and anchor. Automatic variable
// regions (regions of layer 1) are never selected. After every change of the
// anchor the right pane shows the anchor's form (the settings pane for none).
//
// Operations that change elements return true when something changed; the
// canvas's commands then mark the label modified. An operation on several
// elements records one undo group (begin, a modify record per element, end),
// so one Undo restores all of them.
//
// Code that deletes an element from the label takes it out of the selection
// first (Remove); ValidateAnchor repairs an anchor that is no longer selected.
class CSelection
{
public:
    CSelection() = default;
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;

    // --- The list ---------------------------------------------------------
    int GetCount() const { return int(m_elements.size()); }
    bool IsEmpty() const { return m_elements.empty(); }
    CElement* GetAt(int index) const { return m_elements[size_t(index)]; }
    // The selected elements in the order in which they were selected.
    const std::vector<CElement*>& Elements() const { return m_elements; }
    bool Contains(const CElement* element) const;
    CElement* GetAnchor() const { return m_anchor; }
    // Appends the element (no state change, no right pane); false when the
    // list cannot grow (message 63000 shown). Does nothing when it is there.
    bool Add(CElement* element);
    // Takes the element out (no state change); a removed anchor is forgotten.
    void Remove(CElement* element);
    // Makes a selected element the anchor: state 2 for it, 1 for the previous
    // anchor; the right pane shows it.
    void SetAnchor(CDesignView* view, CElement* element);

    // --- Queries and selecting ---------------------------------------------
    // A remembered anchor that is no longer selected is forgotten; without an
    // anchor the first selected element becomes it. With nothing selected a
    // remembered anchor still in the label gets state 0. Always true.
    bool ValidateAnchor(CDesignView* view);
    // The union of the selected elements' bounds, grown by 1 on every side
    // when more than one is selected; empty for none. With a view its device
    // rectangle is drawn again.
    CRect InvalidateArea(CDesignView* view);
    bool ContainsPoint(int x, int y) const;
    bool UnionContainsPoint(int x, int y) const;
    // The sizing handle (0..7) of the first selected element, in selection
    // order, that has one under the point; -1 for none. Pressing reduces the
    // selection to that element and makes it the anchor.
    int HitTestHandle(CDesignView* view, int x, int y, bool pressing);
    // The smallest element under the point becomes the anchor; without
    // adding (Ctrl) it replaces the selection, with adding it joins it. A
    // selected element stays selected either way. Null when none is there.
    CElement* SelectAtPoint(CDesignView* view, int x, int y, bool adding);
    // The element of the label joins the selection and becomes the anchor.
    void Select(CDesignView* view, CElement* element);
    // Tab and Shift+Tab: the next (previous) element of the label after the
    // anchor, wrapping, becomes the anchor; without adding it alone is selected.
    void SelectNext(CDesignView* view, bool backwards, bool adding);
    // Every unselected element strictly inside the rectangle joins; the last
    // one found ends as the anchor.
    void SelectInRect(CDesignView* view, int left, int top, int right, int bottom);
    // Every selected element gets state 0; false when nothing was selected.
    bool DeselectAll(CDesignView* view);
    // Forgets the elements and the anchor without touching their states (a
    // new or opened label).
    void Clear();
    // The dash-dot frame around a selection of two or more.
    void Draw(CDC& dc) const;
    // Right click: the element under the point becomes the anchor (alone, when
    // it was part of a larger selection) and the context menu of its kind
    // (121, 189 barcodes, 295 regions) opens; false when no element is there.
    bool ShowContextMenu(CDesignView* view, int x, int y);
    // The context menu of that number, its commands those of the main window.
    static QMenu* BuildContextMenu(CDesignView* view, int menuId);

    // --- Mouse and keyboard moves (the canvas's input drives them) ----------
    void BeginMove(CDesignView* view, int x, int y);
    // Moves every selected element by the offset from the press (snapping to
    // grid and guides); the union rectangle's top-left corner.
    QPoint TrackMove(CDesignView* view, int x, int y);
    // Whether the move changed the label: a plain click moves nothing, and
    // neither the history nor the label's modified mark takes it.
    bool EndMove(CDesignView* view);
    // Only the anchor is resized (HitTestHandle left it alone).
    void BeginResize(CDesignView* view, int x, int y, int handle);
    void TrackResize(CDesignView* view, int x, int y, bool keepProportions);
    // Whether the resize changed the label, as for EndMove.
    bool EndResize(CDesignView* view);
    // Elements still tracking take their tracking rectangles.
    void CommitTracking(CDesignView* view);
    // Moves the selection by (dx, dy), one undo group for several; false
    // when nothing is selected.
    bool Nudge(CDesignView* view, int dx, int dy);

    // --- Clipboard, duplication and deletion ---------------------------------
    // The selected elements go on the clipboard in the private format only,
    // in selection order; the selection does not change.
    bool Copy(CDesignView* view);
    // Copies, then deletes what may be deleted; true only when an element
    // was deleted (elements that feed others stay, message 63093).
    bool Cut(CDesignView* view);
    // The private format first: the elements read are renamed where their
    // names are taken, what fed them becomes a keyboard entry, and they land
    // (DuplicateX, DuplicateY) from where they were copied, selected; the
    // moved copies go back on the clipboard. Else plain text becomes a new
    // text element. No undo records.
    bool Paste(CDesignView* view);
    // Copies of the selected elements, offset by (DuplicateX, DuplicateY),
    // take their sources' places in the selection; one undo group.
    bool Duplicate(CDesignView* view);
    // Every selected element that feeds nothing leaves the label (one undo
    // group for several); unused variables go with them.
    bool DeleteSelected(CDesignView* view);
    // Whether the clipboard holds the private format or text.
    static bool CanPaste();

    // --- Commands ----------------------------------------------------------
    // 0 top, 1 bottom, 2 left, 3 right, 4 horizontal centres, 5 vertical
    // centres, to the anchor; needs two.
    bool Align(CDesignView* view, int way);
    // Each selected element by itself: 0 across, 1 down.
    bool CentreOnLabel(CDesignView* view, int axis);
    // To the anchor's 0 width, 1 height, 2 both; needs two.
    bool MakeSameSize(CDesignView* view, int what);
    // Left (0) or top (1) edges equidistant between the first and the last;
    // needs three; beeps and changes nothing when the step is below 1.
    bool SpaceEvenly(CDesignView* view, int axis);
    // The anchor is drawn last (first); no undo record.
    bool BringToFront(CDesignView* view);
    bool SendToBack(CDesignView* view);
    // One element turns about itself; several about the pivot chosen in the
    // rotate dialog. False when nothing is selected or the dialog is cancelled.
    bool Rotate(CDesignView* view);
    // Typeface, weight, style and printer font of the anchor; each element
    // keeps its size and direction.
    bool MatchFont(CDesignView* view);
    // The anchor's line width for every element that has one.
    bool MatchLineThickness(CDesignView* view);
    // The anchor, a barcode with fixed data, makes way for a new barcode of
    // the symbology chosen in the symbology chooser, with its name, origin
    // and direction (and a new GS1 data variable for the GS1 symbologies);
    // one undo group. Refused with a message when the data come from a
    // source (63174) or the barcode feeds others (63093).
    bool ChangeBarcodeType(CDesignView* view);

private:
    CRect UnionRect() const;
    void ShowAnchor(CDesignView* view) const;
    void UpdatePositions(CDesignView* view) const;
    bool ReduceTo(CDesignView* view, CElement* element);

    std::vector<CElement*> m_elements;
    QPoint m_lastPoint { 0, 0 };
    QPoint m_offset { 0, 0 };
    // A press that starts a move or resize records nothing: the history takes
    // the elements only once the mouse really moves them.
    bool m_trackRecorded = false;
    CElement* m_anchor = nullptr;
};
