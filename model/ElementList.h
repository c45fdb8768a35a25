#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "model/Element.h"
#include "platform/Object.h"

class CBarcodeStyle;
class QComboBox;
class QListWidget;

// The elements of the open label in drawing order (first drawn first). The
// list owns its elements; removing one from the list deletes it.
class CElementList : public CObject {
    QV_DECLARE_SERIAL(CElementList)
public:
    using Items = std::vector<std::unique_ptr<CElement>>;

    CElementList() = default;
    CElementList(const CElementList&) = delete;
    CElementList& operator=(const CElementList&) = delete;

    void Serialize(CArchive& ar) override;

    // Ownership and order.
    bool AddElement(CElement* element);
    bool AddElementHead(CElement* element);
    bool DeleteElement(CElement* element);
    void DeleteAll();
    // Takes the element out of the list without deleting it; the caller owns it.
    std::unique_ptr<CElement> Detach(CElement* element);
    // Puts replacement in the place of element; the old one is handed back.
    std::unique_ptr<CElement> Replace(CElement* element, CElement* replacement);
    CElement* CreateElement(const CRuntimeClass* cls);
    CElement* CreateElement(const QString& className);

    // Lookup and queries.
    bool Contains(const CElement* element) const;
    int IndexOf(const CElement* element) const;
    CElement* FindByName(const QString& name) const;
    CElement* FindById(quint64 objectId) const;
    CElement* HitTest(int x, int y) const;
    CElement* GetSmallest() const;
    bool HasDataSources() const;
    bool HasInputKind(int sourceKind) const;
    bool HasKeyboardInput() const { return HasInputKind(kSourceKeyboard); }
    bool HasIncNumberInput() const { return HasInputKind(kSourceIncNumber); }
    bool HasDatabaseInput(const QString* fieldName) const;
    bool HasIngredientText() const;
    int CountFixedElements() const;
    CRect GetPrintedBounds() const;
    bool HitsFixedElement(const CRect& rect, const CElement* element) const;
    // The names of the elements that have a data source, in list order.
    QStringList DataSourceNames() const;
    // Those names into a combo box, selecting the given name (ignoring case),
    // else the first entry; answers the count. And into a list box. (Built
    // with the widgets.)
    int FillCombo(QComboBox* combo, const QString& name) const;
    int FillList(QListWidget* list) const;
    int GetSerializeCount() const;

    bool CheckElementName(const CElement* element, QString& newName) const;

    // Changes applied to all elements.
    void RecalcRects(CView* view);
    void RenderForPrinter(CView* view);
    void EnterPrintMode();
    void LeavePrintMode();
    void AdvanceLabel();
    void SetPrintAppearance(CView* view, bool on);
    // False at the first element that refuses the label, named in *refusedBy.
    bool PrepareLabel(QString* refusedBy = nullptr);
    void DropDatabaseInputs();
    bool CheckDatabaseInputs();
    void RebuildBarcodes();
    void RebuildBarcodesWithStyle(const QString& styleName);
    void RotateAll(CView* view);

    // Drawing and printing.
    void DrawElements(CDC& dc, const CRect& clip);
    void DrawRegions(CDC& dc, const CRect& clip, int layer);
    bool PrintElements(int pass, int option);

    bool GetPrintAppearance() const { return m_printAppearance; }
    bool IsEmpty() const { return m_items.empty(); }
    int GetCount() const { return int(m_items.size()); }
    CElement* GetAt(int index) const { return m_items[size_t(index)].get(); }
    Items::const_iterator begin() const { return m_items.begin(); }
    Items::const_iterator end() const { return m_items.end(); }

private:
    Items m_items;
    bool m_printAppearance = false;
};

extern CElementList g_ElementList;
extern CElementList g_ElementListSpare;

// A new element of the same class with the same contents, or NULL (message
// 63000 when memory runs out); the caller owns it.
CElement* DuplicateElement(const CElement* element);
// Guarded allocations: NULL for a size of 0; message 63000 when memory runs out.
std::unique_ptr<unsigned char[]> NewBytesChecked(size_t size);
std::unique_ptr<int[]> NewIntsChecked(size_t count);
// Pens and brushes for drawing; a painter's pen cannot fail, so these always succeed.
bool CreatePenChecked(QPen& pen, int width, unsigned colorRef);
bool CreateBrushChecked(QBrush& brush, unsigned colorRef);
