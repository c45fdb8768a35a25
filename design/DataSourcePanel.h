#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class CElement;
class CVariable;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What sets one form's data-source panel apart from another's.
struct DataSourcePanelOptions {
    // The entries of the kind list 1000 in order: (string number, source kind).
    std::vector<std::pair<int, int>> kinds;
    // The most characters of the prompt 1072; 0 for no limit.
    int promptLength = 0;
    // A database field chosen in 1001 also becomes the element's prompt
    // (otherwise it is only shown in 1072).
    bool promptFromField = false;
    // A kind change ends with CDatabaseLink::RenameElementStore after
    // CDataTree::UpdateElement (a name change always calls both).
    bool renameStoreOnKindChange = true;
    // Where the current value of a date-and-time variable goes when one is
    // chosen in 1001 or edited with 1004, and the new result of a calculation
    // edited with 1004; none: the form takes no such text.
    std::function<void(const QString& value)> variableText;

    // The lists and particulars of the forms that carry the panel.
    static DataSourcePanelOptions SymbolForm();
    static DataSourcePanelOptions ArcTextForm();
    static DataSourcePanelOptions TextForm();
    static DataSourcePanelOptions PictureForm();
    static DataSourcePanelOptions BarcodeForm();
    static DataSourcePanelOptions TwoDimensionalForm();
};

// The data-source panel: the group of controls through which a property form
// sets its element's source kind (1000), source (1001, caption 1132), prompt
// (1072, caption 1254) and entry rules (1091 database input, 1259 first label
// only, 1263 required, 1265 design value), makes a new source variable (1137)
// and edits the chosen one (1004). Every control's object name is its number.
// Every change is written into the element at once; a refused or cancelled
// choice selects the kind last applied again and leaves the element as it was.
// A source that would close a circle of sources, and fixed data for an element
// that feeds others, are refused before they are kept.
//
//     auto options = DataSourcePanelOptions::TextForm();
//     options.variableText = [this](const QString& value) { PutText(value); };
//     m_panel = new CDataSourcePanel(options, this);
//     connect(m_panel, &CDataSourcePanel::StateUpdated, this, &Form::ApplyKindRules);
//     ...
//     m_panel->SetElement(element);           // fills the panel
//     if (ApplyName(text)) m_panel->ElementRenamed();
class CDataSourcePanel : public QWidget
{
    Q_OBJECT
public:
    explicit CDataSourcePanel(DataSourcePanelOptions options, QWidget* parent = nullptr);

    // Fills the panel from the element (none: the panel stays empty).
    void SetElement(CElement* element);
    CElement* GetElement() const { return m_element; }
    // The kind selected in 1000 (-1 when none is), and the kind last applied.
    int SelectedKind() const;
    int RememberedKind() const { return m_kind; }
    // Sets the controls' state for the kind selected in 1000 (the form's page
    // was shown again).
    void UpdateState();
    // After the form gave the element a new name: re-keys the graph and the
    // element store from the previous name, which then becomes the new one.
    void ElementRenamed();
    // Whether the form's variable kinds include this one (3, 4, 5 and, by
    // form, 8 and 10).
    bool IsVariableKind(int kind) const;

    // The operator's actions, as the controls run them.
    void ChooseKind(int index);
    void ChooseSource();
    bool NewSource();
    void EditSource();

    QComboBox* m_kindList; // 1000
    QLabel* m_sourceCaption; // 1132
    QComboBox* m_sourceList; // 1001
    QPushButton* m_editButton; // 1004
    QPushButton* m_newButton; // 1137
    QLabel* m_promptCaption; // 1254
    QLineEdit* m_promptEdit; // 1072
    QCheckBox* m_databaseCheck; // 1091
    QCheckBox* m_firstLabelCheck; // 1259
    QCheckBox* m_requiredCheck; // 1263
    QCheckBox* m_designValueCheck; // 1265

signals:
    // The controls' state was set for this kind (on filling, after a kind
    // change and from UpdateState): forms add their own rules here.
    void StateUpdated(int kind);
    // A kind change was applied to the element.
    void KindApplied(int kind);

private:
    // Fills 1001 for the kind, selecting the element's source name; answers
    // the number of entries.
    int FillSources(int kind);
    // The other elements that have a data source, selecting the element's
    // source; answers their number.
    int FillElements();
    void SetState(int kind);
    void SelectKindEntry(int kind);
    // Returns the kind list and the source list to the kind last applied.
    void GoBack();
    // A new variable of type kind + 5 named after the element through its
    // wizard, added to the graph and to 1001 and selected; none when the
    // wizard was cancelled. A wizard that chose a script the label uses
    // already gives that script's variable (*madeNow false).
    CVariable* MakeVariable(int kind, bool* madeNow);
    // The macro-script variable of the script, made (and linked) when the
    // label has none; *made tells whether it was made now.
    CVariable* EnsureScriptVariable(const QString& script, bool* made);
    // Deletes the element's macro-script variable when the element is its
    // only user (and it is not the script about to be used).
    void DropScriptVariable(const QString& keep = QString());
    static void DeleteVariable(CVariable* variable);
    // Whether the graph accepts the element with this source (63087, 63083).
    bool SourceAccepted(int kind, const QString& name) const;
    // Applies the source selected in 1001 under kind K; false when refused.
    bool ApplySource(int kind);
    void ShowDateValue(const CVariable* variable);
    // The calculation's result, worked out from the elements as they are now,
    // becomes the text of every element that shows it, this one's through its
    // form: the canvas, the label file and its picture then show what prints.
    void ShowCalculationResult(CVariable* variable);
    void OnRuleClicked();

    DataSourcePanelOptions m_options;
    CElement* m_element = nullptr;
    int m_kind = -1;
    QString m_previousName;
    bool m_filling = false;
};
