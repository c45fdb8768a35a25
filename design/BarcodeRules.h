#pragma once

#include <QGroupBox>

#include <functional>

class CElement;
class QComboBox;
class QLabel;
class QLineEdit;

// Which source kinds the length rule serves: any source but fixed text (the
// barcode form), or keyboard entry alone (the two-dimensional forms, whose
// other sources keep the cut and pad sides but show no length).
enum class LengthRuleSources { AnySource, KeyboardOnly };

// The data rules of a form whose element takes its data from a source: the
// character filter (1076) with its allowed characters (1275, 1271), the text
// transform (1078), prefix (1214) and suffix (1215), the length rule (1277)
// with its length (1281, 1278), the cut side (1279), the pad side (1280) and
// the pad character (1276, 1272). Every control's object name is its number.
//
// The controls are the form's own copy of the rules. Each operator edit is
// written into the element at once and re-applies it (ApplyProperties), but
// for the length rule and the length: those wait for the next edit that
// re-applies. Fixed text shows no rules and disables the controls; the
// element keeps its own rules, shown again once the source is not fixed.
//
//     m_rules = new CBarcodeRules(LengthRuleSources::AnySource, this);
//     m_rules->SetElement(element);          // fills and recomputes
//     ...                                    // on page activation, after a kind change:
//     m_rules->UpdateRuleControls();
//
// By default the controls follow the element's source kind; a form whose kind
// list leads (the two-dimensional forms) gives its own:
//
//     m_rules->SetKindSource([this] { return m_panel->SelectedKind(); });
class CBarcodeRules : public QGroupBox
{
    Q_OBJECT
public:
    explicit CBarcodeRules(LengthRuleSources lengthRule = LengthRuleSources::AnySource, QWidget* parent = nullptr);

    // Keeps the element and fills the controls from its rules (the length
    // shows the element's length under a rule, else the length of its bare
    // value), then recomputes the controls. None: the controls stay as they are.
    void SetElement(CElement* element);
    CElement* GetElement() const { return m_element; }
    // Where the source kind comes from; none: the element's source kind.
    void SetKindSource(std::function<int()> kind) { m_kindSource = std::move(kind); }
    // The source kind the controls are computed for.
    int Kind() const;
    // Enables, shows and captions the controls for Kind(), the filter, the
    // length rule and the pad side.
    void UpdateRuleControls();

    // The operator's choices, as the lists run them.
    void ChooseFilter(int index);
    void ChooseTransform(int index);
    void ChooseLengthRule(int index);
    void ChooseCutSide(int index);
    void ChoosePadSide(int index);

    QComboBox* m_filter; // 1076: 0 all, 1 letters and space, 2 digits, 3 letters, digits and space, 4 allowed, 5 numbers
    QLabel* m_allowedCaption; // 1275
    QLineEdit* m_allowed; // 1271
    QComboBox* m_transform; // 1078
    QLineEdit* m_prefix; // 1214
    QLineEdit* m_suffix; // 1215
    QComboBox* m_lengthRule; // 1277: 0 none, 1 exact, 2 maximum, 3 minimum
    QLabel* m_lengthCaption; // 1281: 63091 for an exact length, else 63092
    QLineEdit* m_length; // 1278
    QComboBox* m_cutSide; // 1279: 0 none, 1 keep the right-hand characters, 2 keep the left-hand ones
    QComboBox* m_padSide; // 1280: 0 none, 1 pad on the left, 2 pad on the right
    QLabel* m_padCaption; // 1276
    QLineEdit* m_pad; // 1272

signals:
    // An operator edit was written into the element and re-applied it.
    void Applied();

private:
    // The controls from the element's rules.
    void ShowElementRules();
    void Apply();

    CElement* m_element = nullptr;
    LengthRuleSources m_lengthRuleSources;
    std::function<int()> m_kindSource;
    // The controls show the empty rules of fixed text, not the element's.
    bool m_showingFixed = false;
};
