/*
 * Keeps the elements of a label in one ordered list that owns them, and carries whole-label
 * operations such as drawing, printing, hit testing and rotation to the single elements. Pointers
 * handed out by the searches are borrowed and die with the element, while Detach and Replace pass
 * ownership back. List order matters: drawing walks from the front, and the first match wins in a
 * search by name. Regions are handled apart from other elements, by layer. The loops run directly
 * over the list, so an element must not add or remove items while it is being called.
 */
#include "model/ElementList.h"

#include <new>

#include "app/core/Preferences.h"
#include "barcode/Barcode.h"
#include "database/DatabaseLink.h"
#include "model/Helpers.h"
#include "model/Paper.h"
#include "model/Region.h"
#include "model/UndoCtrl.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "printing/Printer.h"
#include "variables/ScriptObject.h"

QV_IMPLEMENT_SERIAL(CElementList, CObject)

CElementList g_ElementList;
CElementList g_ElementListSpare;

namespace {
bool IsRegion(const CElement* e) { return e->GetKind() == kKindRegion; }

// The cast is unchecked, so callers must first know that the element is a region.
int RegionLayer(const CElement* e) { return static_cast<const CRegion*>(e)->GetLayer(); }

void OutOfMemory() { AppMessageBox(63000, MB_OK); }
}

void CElementList::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteList(m_items);
        return;
    }
    // Read whole before anything replaces the list, so that a file that does not
    // fit leaves no half-filled list behind.
    Items read = ar.ReadList<CElement>();
    DeleteAll();
    m_items = std::move(read);
}

// The list owns the element only when this returns true; after a failure it still belongs to the
// caller, as CreateElement relies on.
bool CElementList::AddElement(CElement* element)
{
    try {
        m_items.emplace_back(element);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return false;
    }
    return true;
}

// An element put at the head is drawn before the other elements, so they can cover it.
bool CElementList::AddElementHead(CElement* element)
{
    try {
        m_items.emplace(m_items.begin(), element);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return false;
    }
    return true;
}

// Destroys the element too, so the caller's pointer is dead after true. Detach takes an element
// out alive.
bool CElementList::DeleteElement(CElement* element)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->get() == element) {
            m_items.erase(it);
            return true;
        }
    return false;
}

void CElementList::DeleteAll()
{
    // Resetting one by one destroys the elements from front to back, an order that clear() alone
    // does not promise.
    for (auto& item : m_items)
        item.reset();
    m_items.clear();
}

// The caller becomes the owner, and ignoring the result deletes the element. Null means that it
// was not in the list.
std::unique_ptr<CElement> CElementList::Detach(CElement* element)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->get() == element) {
            std::unique_ptr<CElement> out = std::move(*it);
            m_items.erase(it);
            return out;
        }
    return nullptr;
}

// The replacement takes over the place in the list, and so the drawing order. If the element is
// not found, null comes back and the replacement still belongs to the caller.
std::unique_ptr<CElement> CElementList::Replace(CElement* element, CElement* replacement)
{
    for (auto& item : m_items)
        if (item.get() == element) {
            std::unique_ptr<CElement> old = std::move(item);
            item.reset(replacement);
            return old;
        }
    return nullptr;
}

CElement* CElementList::CreateElement(const CRuntimeClass* cls)
{
    return cls ? CreateElement(QString::fromLatin1(cls->m_className)) : nullptr;
}

CElement* CElementList::CreateElement(const QString& className)
{
    // The classes that a new element can be made of, in the order they are compared.
    static const char* const kFactory[] = {
        "CLine",       "CBox",         "CText",        "CImage",       "CCode39",      "CCode93",
        "CInterleaved2of5", "CEan13",  "CEan8",        "CUpcA",        "CUpcE",        "CCode128A",
        "CCode128B",   "CCode128C",    "CCode128Auto", "CCodabar",     "CEan128",      "CEan128A",
        "CEan128B",    "CEan128C",     "CPlessey",     "CMsi",         "CTelepen",     "CPostnet",
        "CPDF417",     "CDataMatrix",  "CUccEan128",   "CITF14",       "CGS1DMatrix",  "CGS1DataBar",
        "CQRCode",     "CSymbol",      "CRegion",      "CArcText"};
    CWaitCursor wait;
    const CRuntimeClass* cls = nullptr;
    // Only names in the table reach the class registry, so a registered class that is no element
    // cannot be made here, and the cast below holds. Another name returns null without a message.
    for (const char* name : kFactory)
        if (className == QLatin1String(name)) {
            cls = FindRegisteredClass(className);
            break;
        }
    if (!cls)
        return nullptr;
    CElement* element = nullptr;
    try {
        element = static_cast<CElement*>(cls->CreateObject());
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return nullptr;
    }
    // The list did not take the element, so it has to be freed here.
    if (!AddElement(element)) {
        delete element;
        return nullptr;
    }
    // The element is named once it stands in the list. The list keeps ownership of the pointer
    // returned.
    element->MakeUniqueName();
    return element;
}

bool CElementList::Contains(const CElement* element) const { return IndexOf(element) >= 0; }

int CElementList::IndexOf(const CElement* element) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == element)
            return int(i);
    return -1;
}

// Case is ignored, in line with CheckElementName, which refuses names that differ only in case.
CElement* CElementList::FindByName(const QString& name) const
{
    for (const auto& e : m_items)
        if (e->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

// An identity is never used again, so one kept from a deleted element finds nothing, where a kept
// address might meet a new object.
CElement* CElementList::FindById(quint64 objectId) const
{
    for (const auto& e : m_items)
        if (e->GetObjectId() == objectId)
            return e.get();
    return nullptr;
}

namespace {
// Unsigned arithmetic doubles the range: 70000 by 50000 is 3,500,000,000, which fits 32 bits
// unsigned but not signed.
unsigned Area(const CRect& r) { return unsigned(r.Width()) * unsigned(r.Height()); }
}

// Among the bounds that hold the point the smallest area wins, so a text inside a large box can
// still be picked. On equal areas the element nearer the front is kept.
CElement* CElementList::HitTest(int x, int y) const
{
    CElement* best = nullptr;
    for (const auto& e : m_items)
        if (e->m_bounds.PtInRect({x, y}) && (!best || Area(e->m_bounds) < Area(best->m_bounds)))
            best = e.get();
    return best;
}

CElement* CElementList::GetSmallest() const
{
    CElement* best = nullptr;
    for (const auto& e : m_items)
        if (!best || Area(e->m_bounds) < Area(best->m_bounds))
            best = e.get();
    return best;
}

bool CElementList::HasDataSources() const
{
    for (const auto& e : m_items)
        if (e->m_sourceKind != kSourceFixed)
            return true;
    return false;
}

bool CElementList::HasInputKind(int sourceKind) const
{
    for (const auto& e : m_items)
        if (e->m_sourceKind == sourceKind)
            return true;
    return false;
}

// A null fieldName asks for any database field at all.
bool CElementList::HasDatabaseInput(const QString* fieldName) const
{
    for (const auto& e : m_items)
        if (e->m_sourceKind == kSourceDatabase
            && (!fieldName || e->m_sourceName.compare(*fieldName, Qt::CaseInsensitive) == 0))
            return true;
    return false;
}

bool CElementList::HasIngredientText() const
{
    for (const auto& e : m_items)
        if (e->IsIngredientText())
            return true;
    return false;
}

int CElementList::CountFixedElements() const
{
    int n = 0;
    for (const auto& e : m_items)
        if (e->m_sourceKind == kSourceFixed && !e->m_noPrint && !IsRegion(e.get()))
            ++n;
    return n;
}

// The union starts from a unit square at the origin, so an empty list still gives a non-empty
// rectangle, and the result reaches back to the origin: one element from (50,50) to (100,80) gives
// (0,0) to (100,80). Regions of layer 1 are left out, as PrintElements does not print them.
CRect CElementList::GetPrintedBounds() const
{
    CRect out(0, 0, 1, 1);
    for (const auto& e : m_items) {
        if (e->m_noPrint || (IsRegion(e.get()) && RegionLayer(e.get()) == 1))
            continue;
        out = CRect::Union(out, e->m_bounds);
    }
    return out;
}

// Asks whether rect would meet fixed content other than the element itself. Lines, boxes and
// regions of layer 1 are no obstacle.
bool CElementList::HitsFixedElement(const CRect& rect, const CElement* element) const
{
    for (const auto& q : m_items) {
        if (q.get() == element || q->m_sourceKind != kSourceFixed)
            continue;
        const int kind = q->GetKind();
        if (kind == kKindLine || kind == kKindBox)
            continue;
        if (kind == kKindRegion) {
            if (RegionLayer(q.get()) == 1)
                continue;
            // A region that the element already touches does not block it, or an element standing
            // on a region would collide at every place there. Without an element this exception
            // does not apply.
            if (element && q->m_bounds.Meets(element->m_bounds))
                continue;
        }
        if (rect.Meets(q->m_bounds))
            return true;
    }
    return false;
}

QStringList CElementList::DataSourceNames() const
{
    QStringList names;
    for (const auto& e : m_items)
        if (e->m_sourceKind != kSourceFixed)
            names << e->m_name;
    return names;
}

int CElementList::GetSerializeCount() const
{
    int n = 0;
    for (const auto& e : m_items)
        n += e->GetSerializeCount();
    return n;
}

// newName is trimmed in place, so the caller sees the trimmed text even when the name is refused.
// Each refusal shows its own message first.
bool CElementList::CheckElementName(const CElement* element, QString& newName) const
{
    newName = newName.trimmed();
    bool valid = !newName.isEmpty() && newName[0].isLetter();
    for (qsizetype i = 1; valid && i < newName.size(); ++i)
        valid = newName[i].isLetterOrNumber() || newName[i] == QLatin1Char('_');
    // A name that differs from the element's own only in case skips the search for duplicates,
    // which would find the element itself: "Text1" may become "TEXT1".
    if (valid && (!element || newName.compare(element->m_name, Qt::CaseInsensitive) != 0)) {
        for (const auto& e : m_items)
            if (e->m_name.compare(newName, Qt::CaseInsensitive) == 0) {
                valid = false;
                break;
            }
    }
    if (!valid) {
        AppMessageBox(63061, MB_OK);
        return false;
    }
    if (CScriptObject::IsReservedWord(newName)) {
        AppMessageBoxText(newName + QStringLiteral(" is a reserved word."), MB_OK);
        return false;
    }
    return true;
}

void CElementList::RecalcRects(CView* view)
{
    for (const auto& e : m_items)
        e->RecalcRects(view);
}

void CElementList::RenderForPrinter(CView* view)
{
    for (const auto& e : m_items)
        e->RenderForPrinter(view);
}

void CElementList::EnterPrintMode()
{
    // Undo enters print mode before the first element does and leaves it after the last, so
    // whatever the elements change in between happens with undo in that mode.
    g_UndoCtrl.SetPrintMode(true);
    for (const auto& e : m_items)
        e->EnterPrintMode();
}

void CElementList::LeavePrintMode()
{
    for (const auto& e : m_items)
        e->LeavePrintMode();
    g_UndoCtrl.SetPrintMode(false);
}

void CElementList::AdvanceLabel()
{
    for (const auto& e : m_items)
        e->AdvanceLabel();
}

void CElementList::SetPrintAppearance(CView* view, bool on)
{
    for (const auto& e : m_items)
        e->SetPrintAppearance(view, on);
    // DrawElements reads this flag to leave out elements that do not print.
    m_printAppearance = on;
}

// Stops at the first refusal, so later elements are not prepared and the operator is not shown a
// row of messages. refusedBy may be null and is written only on failure.
bool CElementList::PrepareLabel(QString* refusedBy)
{
    for (const auto& e : m_items)
        if (!e->PrepareLabel()) {
            if (refusedBy)
                *refusedBy = e->GetName();
            return false;
        }
    return true;
}

// Only the kind changes; the field name stays in m_sourceName, though a keyboard source does not
// read it.
void CElementList::DropDatabaseInputs()
{
    for (const auto& e : m_items)
        if (e->m_sourceKind == kSourceDatabase)
            e->m_sourceKind = kSourceKeyboard;
}

// Goes through the whole list even after a missing column, so every such input is converted in one
// call. True means that nothing had to change.
bool CElementList::CheckDatabaseInputs()
{
    bool unchanged = true;
    for (const auto& e : m_items)
        if (e->m_sourceKind == kSourceDatabase && !g_DatabaseLink.TableHasColumn(e->m_sourceName)) {
            e->m_sourceKind = kSourceKeyboard;
            unchanged = false;
        }
    return unchanged;
}

void CElementList::RebuildBarcodes()
{
    for (const auto& e : m_items)
        if (auto* barcode = DynamicDowncast<CBarcode>(e.get())) {
            barcode->RecalcModuleWidths();
            barcode->Build();
        }
}

void CElementList::RebuildBarcodesWithStyle(const QString& styleName)
{
    for (const auto& e : m_items)
        if (auto* barcode = DynamicDowncast<CBarcode>(e.get()); barcode && barcode->UsesStyle(styleName))
            barcode->Rebuild(); // new module widths change the symbol's size on the canvas too
}

void CElementList::RotateAll(CView* view)
{
    if (m_items.empty())
        return;
    // Rotate works with the global angle, so it is set for the loop and put back at the end.
    const int savedAngle = g_RotationAngle;
    const int orientation = g_Printer.GetOrientation();
    g_RotationAngle = orientation == 2 ? 270 : 90;
    // The group makes the orientation and all the element changes one undo step.
    g_UndoCtrl.AddEvent(kEventGroupBegin, nullptr);
    g_UndoCtrl.AddEvent(kEventOrientation, nullptr);
    const int w = g_Paper.GetOrientedWidth();
    const int h = g_Paper.GetOrientedHeight();
    for (const auto& item : m_items) {
        CElement* e = item.get();
        // Recorded before the element is touched, while it still has its old state.
        g_UndoCtrl.AddEvent(kEventChanged, e);
        e->SetSelectState(view, 2);
        const CRect before = e->m_bounds;
        e->Rotate(view);
        const CRect after = e->m_bounds;
        int dx, dy;
        // Rotate turns the element, and this shift brings it to its place on the turned page. With
        // w 400, an element with left 10 and bottom 50 belongs at left 400 - 50 = 350 and top 10;
        // if Rotate left it at (45,-15), dx is 305 and dy 25. Orientation 2 turns the other way,
        // so the old top becomes the left and the bottom is measured back from h.
        if (orientation == 2) {
            dx = before.top - after.left;
            dy = h - before.left - after.bottom;
        } else {
            dx = w - before.bottom - after.left;
            dy = before.left - after.top;
        }
        // The shift uses the same begin, track and end steps as a move with the mouse.
        e->BeginMove(view);
        e->TrackMove(view, dx, dy);
        e->EndMove(view);
        e->SetSelectState(view, 0);
    }
    g_UndoCtrl.AddEvent(kEventGroupEnd, nullptr);
    g_RotationAngle = savedAngle;
}

void CElementList::DrawElements(CDC& dc, const CRect& clip)
{
    for (const auto& e : m_items) {
        if (IsRegion(e.get()) || (m_printAppearance && e->m_noPrint))
            continue;
        e->Draw(dc, clip);
    }
}

// One layer per call, so the caller decides when each layer is drawn relative to DrawElements.
void CElementList::DrawRegions(CDC& dc, const CRect& clip, int layer)
{
    for (const auto& e : m_items)
        if (IsRegion(e.get()) && RegionLayer(e.get()) == layer)
            e->Draw(dc, clip);
}

bool CElementList::PrintElements(int pass, int option)
{
    if (m_items.empty())
        return true;
    // Regions wait for the second loop, whatever their place in the list, and only layer 0 prints.
    // The first failure ends the job with false, while an empty list counts as success.
    for (const auto& e : m_items)
        if (!IsRegion(e.get()) && !e->m_noPrint && !e->Print(pass, option))
            return false;
    for (const auto& e : m_items)
        if (IsRegion(e.get()) && RegionLayer(e.get()) == 0 && !e->Print(pass, option))
            return false;
    return true;
}

// The copy belongs to the caller and is not in any list. It gets a new object identity, so
// FindById does not confuse it with the original.
CElement* DuplicateElement(const CElement* element)
{
    if (!element)
        return nullptr;
    CWaitCursor wait;
    try {
        return element->Clone();
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return nullptr;
    }
}

// Null also answers a size of 0, without a message, so it does not by itself mean that memory ran
// out. The bytes start at zero.
std::unique_ptr<unsigned char[]> NewBytesChecked(size_t size)
{
    if (size == 0)
        return nullptr;
    try {
        return std::make_unique<unsigned char[]>(size);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return nullptr;
    }
}

std::unique_ptr<int[]> NewIntsChecked(size_t count)
{
    if (count == 0)
        return nullptr;
    // From 2^30 integers, 4 GiB at four bytes each, the request is refused without trying.
    if (count >= (size_t(1) << 30)) {
        OutOfMemory();
        return nullptr;
    }
    try {
        return std::make_unique<int[]>(count);
    } catch (const std::bad_alloc&) {
        OutOfMemory();
        return nullptr;
    }
}

bool CreatePenChecked(QPen& pen, int width, unsigned colorRef)
{
    // Red is in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128, blue 255.
    pen = QPen(QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF)), width);
    // Mitred joins keep the corners of outlines sharp, where Qt's default would bevel them.
    pen.setJoinStyle(Qt::MiterJoin);
    return true;
}

// Uses the byte order of CreatePenChecked and gives a solid fill.
bool CreateBrushChecked(QBrush& brush, unsigned colorRef)
{
    brush = QBrush(QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF)));
    return true;
}
