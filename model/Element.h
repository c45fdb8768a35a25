#pragma once

#include <QString>

#include <array>

#include "platform/DC.h"
#include "platform/Geometry.h"
#include "platform/LogFontRecord.h"
#include "platform/NumberForms.h"
#include "platform/Object.h"
#include "platform/View.h"

// Element kinds, as GetKind answers them.
enum ElementKind {
    kKindNone = -1,
    kKindLine = 0,
    kKindBox = 1,
    kKindText = 2,
    kKindPicture = 3,
    kKindBarcode = 4,
    kKindSymbol = 5,
    kKindArcText = 6,
    kKindRegion = 7,
};

// Data-source kinds, shared by elements and the inputs of variables.
enum SourceKind {
    kSourceFixed = 0,
    kSourceKeyboard = 1,
    kSourceDatabase = 2,
    kSourceOptionList = 3,
    kSourceIncNumber = 4,
    kSourceDateTime = 5,
    kSourceMacroScript = 7,
    kSourceCalculation = 8,
    kSourceGS1Data = 9,
    kSourceCombination = 10,
    kSourceElement = 11,
    kSourceSerialCounter = 12,
    kSourceInternal = 13,
};

// Bits of the state flags.
enum ElementState : int {
    kStateSelected = 0x01,
    kStateAnchor = 0x02,
    kStateTracking = 0x04,
    kStateApplied = 0x08,
    kStatePrintAppearance = 0x10,
    kStateHighlight = 0x20,
};

// The most characters a length rule pads a value to.
inline constexpr int kMaxRuleLength = 65535;

// The base of every object that stands on a label: its name, no-print flag,
// bounds, rotation, selection and tracking state with eight sizing handles, its
// data source and its data rules. Each kind overrides the virtual operations
// and stores its own geometry after the common record.
// An identity that no other element object ever has, also after this one is
// deleted and its memory reused: a copy is a new object with a new identity.
class CObjectId {
public:
    CObjectId() : m_value(Next()) {}
    CObjectId(const CObjectId&) : m_value(Next()) {}
    CObjectId& operator=(const CObjectId&) { return *this; }
    quint64 Value() const { return m_value; }

private:
    static quint64 Next();
    quint64 m_value;
};

class CElement : public CObject {
    QV_DECLARE_SERIAL(CElement)
public:
    CElement() = default;
    CElement(const CElement&) = default;
    CElement& operator=(const CElement&) = default;
    ~CElement() override = default;

    // A new element of the same class with the same contents; the caller owns it.
    virtual CElement* Clone() const { return new CElement(*this); }

    void Serialize(CArchive& ar) override;

    // Virtual operations of every kind.
    virtual bool IsIngredientText() const { return false; }
    virtual void SetDataSource(int sourceKind, const QString& sourceName);
    virtual void BeginCreate(CView* view, int x, int y);
    virtual void TrackCreate(CView* view, int x, int y, bool constrain);
    virtual void EndCreate(CView* view);
    virtual bool IsEmpty() const { return m_bounds.IsRectEmpty(); }
    virtual void SetSelectState(CView* view, int state);
    virtual void SetPrintAppearance(CView* view, bool on);
    virtual void RecalcBounds(CView* view);
    virtual void Draw(CDC& dc, const CRect& clip);
    virtual bool Print(int pass, int option);
    virtual bool KeepsAspectRatio() const { return false; }
    virtual void ApplyAspectRatio();
    virtual void ApplyTrackRect(CView* view);
    virtual void Rotate(CView* view);
    virtual void RotateAbout(CView* view, int x, int y);
    virtual bool HasHandle(int handle) const;
    virtual int GetContextMenuId() const { return 121; }
    virtual int GetKind() const { return kKindNone; }
    virtual QString GetKindName() const { return QString(); }
    virtual int GetRotation() const { return m_rotation; }
    virtual void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag);
    virtual void EnterPrintMode();
    virtual bool PrepareLabel();
    virtual void AdvanceLabel() {}
    virtual void LeavePrintMode();
    virtual QString GetSourceValue(int flag) const;
    virtual void RenderForPrinter(CView* view);
    virtual int GetSerializeCount() const { return 1; }
    virtual void ApplyProperties();
    virtual bool GetFont(LOGFONT& font) const;
    virtual void SetFont(CView* view, const LOGFONT& font);
    virtual int GetLineWidth() const { return 0; }
    virtual void SetLineWidth(CView* view, int width);
    virtual void ReleaseResources() {}
    virtual void RestoreResources(CView* view);
    virtual void Refresh() {}
    virtual QString GetValue() const { return QString(); }
    virtual QString GetDesignValue() const { return QString(); }
    virtual QString GetBareValue() const;

    // Names, selection marks and geometry.
    void MakeUniqueName();
    void InvalidateBounds(CView* view, bool erase);
    void RecalcRects(CView* view);
    bool IsVisibleIn(const CDC& dc, const CRect& clip) const;
    bool IsTracking(const CDC& dc) const;
    void DrawSelectionMarks(CDC& dc);
    void DrawDataOutline(CDC& dc);
    int HitTestHandle(int x, int y) const;
    void SetHighlight(bool on);

    // Moving and resizing under the mouse.
    void BeginMove(CView* view);
    void TrackMove(CView* view, int dx, int dy);
    void EndMove(CView* view);
    void BeginResize(CView* view, int handle);
    void TrackResize(CView* view, int dx, int dy, bool keepRatio);
    void EndResize(CView* view);
    void CommitTrackRect(CView* view);

    // Data side.
    int GetEntryOrder() const;
    // The caption of the print pane's line where the operator types or sees
    // the element's value: its own prompt as a typed element or as a field
    // whose line shows, the line of the element it takes its value from;
    // none where no line holds the value.
    QString EntryLineCaption() const;
    // The element as messages about its value name it: its name, and the
    // caption of its line where the operator knows it by that.
    QString NameForMessages() const;
    void FilterData(QString& value) const;
    void ApplyTextTransform(QString& text) const;
    // The first-label-only gate: whether a new value may be taken now.
    bool AcceptsInputNow() const;
    // How the numbers of a value from a source of that kind are written: a
    // database field's as its data source writes them (a text file by its
    // own decimal separator), another element's as that element's value,
    // anything typed or made here as this session writes them.
    static NumberForms::NumberSource NumbersOf(int sourceKind, const QString& sourceName);
    // The value that came in, before the data rules, and how its numbers are
    // written: what reads the element's value as a number goes by them, so
    // that a character filter cannot make a number of what was none.
    void NoteInput(const QString& value, int sourceKind, const QString& sourceName);
    const QString& GetValueBeforeRules() const { return m_valueBeforeRules; }
    const NumberForms::NumberSource& GetValueNumbers() const { return m_valueNumbers; }
    // Whether a reader of numbers must refuse the value the element hands
    // on because its character filter made another number of the value that
    // came in ("-1,25" under the filter of numbers is 1,25, "12,50" under
    // one of digits 1250), or a number of what was none ("abc" under a
    // filter of digits reads as nothing, "a1b" as 1): only an element with
    // a character filter; *readings gets both readings of a value that came
    // in reading two ways.
    bool FilterChangedNumber(const QString& handedOn, QStringList* readings = nullptr) const;

    // Plain accessors.
    quint64 GetObjectId() const { return m_objectId.Value(); }
    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    bool IsNoPrint() const { return m_noPrint; }
    void SetNoPrint(bool on) { m_noPrint = on; }
    const CRect& GetBounds() const { return m_bounds; }
    void SetBounds(const CRect& r) { m_bounds = r; }
    void SetRotationField(int degrees) { m_rotation = degrees; }
    int GetStateFlags() const { return m_state; }
    void SetStateFlags(int flags) { m_state = flags; }
    bool IsSelected() const { return m_state & kStateSelected; }
    const CRect& GetHandle(int i) const { return m_handles[size_t(i)]; }
    const CRect& GetFrame() const { return m_frame; }
    const CRect& GetTrackRect() const { return m_track; }
    const CRect& GetTrackStart() const { return m_trackStart; }
    int GetSourceKind() const { return m_sourceKind; }
    const QString& GetSourceName() const { return m_sourceName; }
    bool HasDataSource() const { return m_sourceKind != kSourceFixed; }
    const QString& GetPrompt() const { return m_prompt; }
    void SetPrompt(const QString& prompt) { m_prompt = prompt; }

protected:
    // The point of a handle on the tracking rectangle.
    QPoint TrackHandlePoint(int handle) const;

public:
    // Fields in the order of the design, public to the element kinds, the
    // property forms and the data-entry panel that edit them.
    QString m_name;
    bool m_noPrint = false;
    CRect m_bounds;
    int m_rotation = 0;
    std::array<CRect, 8> m_handles{};
    int m_state = 0;
    CRect m_frame;
    CRect m_trackStart;
    CRect m_track;
    QPoint m_moveOrigin{0, 0};
    QPoint m_dragPoint{0, 0};
    int m_dragHandle = -1;
    int m_sourceKind = kSourceFixed;
    QString m_sourceName;
    QString m_prompt;
    bool m_hideDatabaseLine = true;
    bool m_firstLabelOnly = false;
    bool m_required = false;
    bool m_designValueAsDefault = true;
    int m_entryOrder = 0;
    int m_reserved = 0;
    int m_charFilter = 0;
    QString m_allowedChars;
    int m_textTransform = 0;
    QString m_prefix;
    QString m_suffix;
    int m_lengthRule = 0;
    int m_length = -1; // at most kMaxRuleLength characters
    int m_cutSide = 0;
    int m_padSide = 0;
    QChar m_padChar{0};
    bool m_elementStoreColumn = true;

protected:
    QString m_valueBeforeRules;
    NumberForms::NumberSource m_valueNumbers;

private:
    CObjectId m_objectId;
};

// Colour of elements that do not print, drawn on screen.
inline constexpr unsigned kNoPrintGrey = 0xC0C0C0;
