#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "barcode/Gs1Check.h"
#include "barcode/UccAppIdTable.h"
#include "variables/MacroScript.h"

class QWidget;

// One application identifier of a GS1 data variable with its field.
struct tagUCCSUBSTRING {
    int appId = 0;
    int sourceKind = 0; // 0: fixed text; 11: the value of another element
    QString elementName;
    QString elementPrompt; // shown read-only in the editor
    QString value; // the fixed text, or the element's design value
    QString currentValue; // the value while printing; never stored
    QString prefix; // element source only
    QString suffix; // element source only
    int decimalDigit = 0; // 0 to 6, after the AI when its row asks for one
    int checkDigit = 0; // append a GS1 modulo-10 check digit to the field
};

// The AIs of a GS1 data variable in the order of the element string. The array
// owns its records.
class CUccSubStringArray {
public:
    CUccSubStringArray() = default;
    CUccSubStringArray(const CUccSubStringArray&) = delete;
    CUccSubStringArray& operator=(const CUccSubStringArray&) = delete;
    ~CUccSubStringArray() = default;

    void RemoveAll() { m_items.clear(); }
    // A deep copy of every record of the other array (current values too).
    void Assign(const CUccSubStringArray& other);
    // Takes the record over; answers its index.
    int Add(tagUCCSUBSTRING* item);
    // Deletes the record at the index.
    void RemoveAt(int index);
    void Swap(int a, int b);
    int GetSize() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    tagUCCSUBSTRING* GetAt(int index) const { return m_items[size_t(index)].get(); }
    int IndexOf(const tagUCCSUBSTRING* item) const;

private:
    std::vector<std::unique_ptr<tagUCCSUBSTRING>> m_items;
};

// The GS1 data variable: the application identifiers and values of one GS1
// element, kept as a macro script that the variable writes itself from the AI
// list. Its name is its script's name ("UCCEAN" and a number).
class CUccEanData : public CMacroScript {
    QV_DECLARE_SERIAL(CUccEanData)
public:
    // The prefix of the generated script names.
    static constexpr const char* kNamePrefix = "UCCEAN";

    CUccEanData() = default;
    // The script of the store is the variable's own: a copy would take it away
    // when it goes.
    CUccEanData(const CUccEanData&) = delete;
    CUccEanData& operator=(const CUccEanData&) = delete;
    // Takes the variable's script out of the store.
    ~CUccEanData() override;

    int GetType() const override { return kTypeUccEan; }
    QString GetTypeName() const override { return QStringLiteral("UCC/EAN"); }
    void Serialize(CArchive& ar) override;
    // Element-sourced AIs take the element's value; then the script's parameter.
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override;
    // The current values go back to the design values.
    void EndPrint() override;

    // mode: -1 for a free list of AIs, else the one AI the editor is limited to.
    // Names the variable, writes, stores and compiles its script on OK.
    bool CreateWithDialog(QWidget* parent, int mode);
    // Edits a copy of the list; on OK writes the script again and tells the
    // data tree.
    bool EditWithDialog(QWidget* parent, int mode);

    QString BuildScriptSource() const { return BuildScriptSource(m_subStrings); }
    QString BuildPreviewData() const { return BuildPreviewData(m_subStrings); }
    QString BuildHumanReadable() const { return BuildHumanReadable(m_subStrings); }
    static QString BuildScriptSource(const CUccSubStringArray& list);
    static QString BuildPreviewData(const CUccSubStringArray& list);
    static QString BuildHumanReadable(const CUccSubStringArray& list);

    // The AI as the element string writes it: "%02d", the decimal digit after
    // it when the AI's row asks for one.
    static QString AppIdText(const tagUCCSUBSTRING& item);
    // Whether FNC1 follows this field when another comes after it: unless the
    // AI's length is fixed and its row does not ask for FNC1. An AI missing
    // from the table counts as variable length.
    static bool NeedsFnc1After(const tagUCCSUBSTRING& item);
    // Whether the field gets a check digit: the record asks for it and the
    // AI's row offers one.
    static bool HasCheckDigit(const tagUCCSUBSTRING& item);
    // The field as this label puts it into the element string: prefix,
    // current value and suffix (element source only), and the check digit
    // when the field has one.
    static QString PrintedField(const tagUCCSUBSTRING& item);
    // The first AI of the list whose printed field is not as GS1 defines the
    // field of that AI, or an AI that GS1 does not define, with why
    // (CheckGs1Field); none when the element string is GS1's. With typedOnly
    // only the fields of fixed text count: the GS1 data dialog holds what is
    // typed there to the check the print holds the whole list to.
    static const tagUCCSUBSTRING* FirstFault(const CUccSubStringArray& list, bool typedOnly, Gs1Fault* fault);
    // A text as a literal of the script language, so that the script gives it
    // back unchanged.
    static QString ScriptLiteral(const QString& text);
    // The first "UCCEAN%d" (1, 2, ...) that is not a key of the script store.
    static QString FirstFreeName();

    // Writes the script from the list, stores it under the variable's name and
    // compiles it. False when it does not compile (the compiler's text is
    // then the script object's).
    bool StoreScript();

    CUccSubStringArray& GetSubStrings() { return m_subStrings; }
    const CUccSubStringArray& GetSubStrings() const { return m_subStrings; }

    // The AI list editor: edits the list in place; true on OK, the list then
    // holding the records the caller copies. Without one both dialog
    // operations answer Cancel.
    using Dialog = std::function<bool(QWidget* parent, CUccSubStringArray& list, int mode)>;
    static void SetDialog(Dialog dialog);

protected:
    bool MergesLoadedScript() const override { return false; }

private:
    CUccSubStringArray m_subStrings;
};
