/*
 * Lets the operator choose where an element's value comes from, and keeps the element, the
 * variable list and the dependency graph in step with that choice. SetElement loads an element;
 * ChooseKind, ChooseSource and NewSource then try a change, and SourceAccepted asks the graph
 * before the new source is stored. A refused or cancelled kind is undone by GoBack, which returns
 * to m_kind, the last kind that went through. Variables made along the way are tracked so that a
 * refusal can delete them. The options decide which kinds a form offers and how prompts behave.
 */
#include "design/DataSourcePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <new>

#include "database/DatabaseLink.h"
#include "database/ui/ListFill.h"
#include "model/ArcText.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Text.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"
#include "variables/LocaleNumber.h"
#include "variables/MacroScript.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"
#include "variables/ui/VariableSheet.h"

// ---- The forms' particulars ---------------------------------------------------

DataSourcePanelOptions DataSourcePanelOptions::SymbolForm()
{
    // The other forms edit this list by position, so its order matters: keyboard must stay at
    // index 1 and the macro script at index 6.
    DataSourcePanelOptions o;
    o.kinds = { { 63084, kSourceFixed }, { 63085, kSourceKeyboard }, { 63086, kSourceDatabase },
        { 63121, kSourceOptionList }, { 63122, kSourceIncNumber }, { 63123, kSourceDateTime },
        { 63125, kSourceMacroScript }, { 63126, kSourceElement } };
    return o;
}

DataSourcePanelOptions DataSourcePanelOptions::ArcTextForm()
{
    DataSourcePanelOptions o = SymbolForm();
    // Position 6 is the macro script, so calculation and combination land between the date and
    // time and the script.
    o.kinds.insert(o.kinds.begin() + 6, { { 63301, kSourceCalculation }, { 63332, kSourceCombination } });
    o.promptFromField = true;
    return o;
}

DataSourcePanelOptions DataSourcePanelOptions::TextForm()
{
    return ArcTextForm();
}

DataSourcePanelOptions DataSourcePanelOptions::PictureForm()
{
    DataSourcePanelOptions o = SymbolForm();
    // Entry 1 is the keyboard kind; only its caption differs on this form, the kind itself stays
    // the same.
    o.kinds[1].first = 63175;
    return o;
}

DataSourcePanelOptions DataSourcePanelOptions::BarcodeForm()
{
    DataSourcePanelOptions o = SymbolForm();
    o.kinds.insert(o.kinds.begin() + 6, { 63332, kSourceCombination });
    o.promptLength = 20;
    o.promptFromField = true;
    return o;
}

DataSourcePanelOptions DataSourcePanelOptions::TwoDimensionalForm()
{
    // Starting from the barcode form keeps the combination kind and the prompt limit of 20
    // characters; only the two switches below differ.
    DataSourcePanelOptions o = BarcodeForm();
    o.promptFromField = false;
    o.renameStoreOnKindChange = false;
    return o;
}

// ---- The panel ------------------------------------------------------------------

namespace
{
template <class W> W* PanelNumbered(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}
}

CDataSourcePanel::CDataSourcePanel(DataSourcePanelOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("DataSourcePanel"));
    m_kindList = PanelNumbered(new QComboBox(this), 1000);
    // The kind travels as item data, so the code never depends on an entry's position, which
    // differs from form to form.
    for (const auto& [stringId, kind] : m_options.kinds)
        m_kindList->addItem(LoadResString(stringId), kind);
    m_sourceCaption = PanelNumbered(new QLabel(LoadResString(63078), this), 1132);
    m_sourceList = PanelNumbered(new QComboBox(this), 1001);
    m_editButton = PanelNumbered(new QPushButton(tr("Edit..."), this), 1004);
    m_newButton = PanelNumbered(new QPushButton(tr("New..."), this), 1137);
    m_promptCaption = PanelNumbered(new QLabel(tr("Prompt:"), this), 1254);
    m_promptEdit = PanelNumbered(new QLineEdit(this), 1072);
    // A length of 0 or less means no limit of the form's own, and the line edit keeps its default.
    if (m_options.promptLength > 0)
        m_promptEdit->setMaxLength(m_options.promptLength);
    m_databaseCheck = PanelNumbered(new QCheckBox(tr("Take the value from the record"), this), 1091);
    m_firstLabelCheck = PanelNumbered(new QCheckBox(tr("First label only"), this), 1259);
    m_requiredCheck = PanelNumbered(new QCheckBox(tr("Required"), this), 1263);
    m_designValueCheck = PanelNumbered(new QCheckBox(tr("Start from the design value"), this), 1265);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(tr("Data source:"), this), 0, 0);
    grid->addWidget(m_kindList, 0, 1, 1, 2);
    grid->addWidget(m_sourceCaption, 1, 0);
    grid->addWidget(m_sourceList, 1, 1, 1, 2);
    grid->addWidget(m_editButton, 2, 1);
    grid->addWidget(m_newButton, 2, 2);
    grid->addWidget(m_promptCaption, 3, 0);
    grid->addWidget(m_promptEdit, 3, 1, 1, 2);
    grid->addWidget(m_databaseCheck, 4, 0, 1, 3);
    grid->addWidget(m_firstLabelCheck, 5, 0, 1, 3);
    grid->addWidget(m_requiredCheck, 6, 0, 1, 3);
    grid->addWidget(m_designValueCheck, 7, 0, 1, 3);

    // activated and textEdited come only from the operator.
    connect(m_kindList, &QComboBox::activated, this, &CDataSourcePanel::ChooseKind);
    connect(m_sourceList, &QComboBox::activated, this, [this] { ChooseSource(); });
    connect(m_newButton, &QPushButton::clicked, this, [this] { NewSource(); });
    connect(m_editButton, &QPushButton::clicked, this, &CDataSourcePanel::EditSource);
    // Typing goes straight into the element, with no separate apply step. Calls to setText from
    // this class do not emit textEdited and so do not come back here.
    connect(m_promptEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_element)
            m_element->m_prompt = text;
    });
    // One handler serves all four boxes because Required and the design value depend on each
    // other. It listens to clicked, which setChecked does not emit, so filling the panel does not
    // write to the element.
    for (QCheckBox* check : { m_databaseCheck, m_firstLabelCheck, m_requiredCheck, m_designValueCheck })
        connect(check, &QCheckBox::clicked, this, &CDataSourcePanel::OnRuleClicked);
}

// True only for a kind that is backed by a variable and also offered by this form: a calculation
// counts on the text form but not on the symbol form. Macro scripts are left out because their
// variables are handled separately.
bool CDataSourcePanel::IsVariableKind(int kind) const
{
    if (kind != kSourceOptionList && kind != kSourceIncNumber && kind != kSourceDateTime && kind != kSourceCalculation
        && kind != kSourceCombination)
        return false;
    for (const auto& entry : m_options.kinds)
        if (entry.second == kind)
            return true;
    return false;
}

int CDataSourcePanel::SelectedKind() const
{
    const int index = m_kindList->currentIndex();
    return index < 0 ? -1 : m_kindList->itemData(index).toInt();
}

void CDataSourcePanel::SelectKindEntry(int kind)
{
    const QSignalBlocker block(m_kindList);
    // A kind this form does not offer gives index -1, which leaves the list without a selection;
    // SelectedKind then returns -1.
    m_kindList->setCurrentIndex(m_kindList->findData(kind));
}

void CDataSourcePanel::SetElement(CElement* element)
{
    // The panel only borrows the element and never deletes it. Another element or null must be set
    // before this one is destroyed, since the handlers use the pointer later.
    m_element = element;
    if (!element)
        return;
    m_filling = true;
    // Remembered for ElementRenamed, which needs the old name once the element already carries the
    // new one.
    m_previousName = element->m_name;
    const int kind = element->m_sourceKind;
    SelectKindEntry(kind);
    FillSources(kind);
    m_databaseCheck->setChecked(element->m_hideDatabaseLine);
    if (kind != kSourceFixed) {
        m_promptEdit->setText(element->m_prompt);
        m_firstLabelCheck->setChecked(element->m_firstLabelOnly);
        m_requiredCheck->setChecked(element->m_required);
        m_designValueCheck->setChecked(element->m_designValueAsDefault);
    }
    m_kind = kind;
    SetState(kind);
    m_filling = false;
}

int CDataSourcePanel::FillSources(int kind)
{
    m_sourceList->clear();
    if (!m_element)
        return 0;
    const QString& source = m_element->m_sourceName;
    if (kind == kSourceDatabase) {
        // Without a connection the field list stays empty; only ChooseKind offers the wizard that
        // makes one.
        if (g_DatabaseLink.IsConnected())
            ApplyListFill(m_sourceList, g_DatabaseLink.FillFieldCombo(source));
    } else if (IsVariableKind(kind)) {
        // The type of a variable is its source kind plus 5. The same sum is used throughout this
        // class, so neither numbering can change without the other.
        g_VariableList.FillCombo(m_sourceList, kind + 5, source);
    } else if (kind == kSourceMacroScript) {
        g_ScriptStore.FillCombo(m_sourceList, source);
    } else if (kind == kSourceElement) {
        FillElements();
    }
    return m_sourceList->count();
}

int CDataSourcePanel::FillElements()
{
    g_ElementList.FillCombo(m_sourceList, m_element->m_sourceName);
    // An element cannot take its value from itself.
    const int self = m_sourceList->findText(m_element->m_name, Qt::MatchFixedString);
    // The search ignores case. When the element itself was the selected entry, the first remaining
    // one takes its place. A result of 0 means there is no other element to take a value from, and
    // ChooseKind refuses on it.
    if (self >= 0) {
        const bool wasSelected = m_sourceList->currentIndex() == self;
        m_sourceList->removeItem(self);
        if (wasSelected && m_sourceList->count() > 0)
            m_sourceList->setCurrentIndex(0);
    }
    return m_sourceList->count();
}

void CDataSourcePanel::UpdateState()
{
    SetState(SelectedKind());
}

void CDataSourcePanel::SetState(int kind)
{
    const bool variable = IsVariableKind(kind);
    const bool known = variable || kind == kSourceFixed || kind == kSourceKeyboard || kind == kSourceDatabase
        || kind == kSourceMacroScript || kind == kSourceElement;
    // Kinds the form does not know, including -1 for no selection, leave the widgets as they are
    // and send no signal.
    if (!known)
        return;
    m_sourceCaption->setText(LoadResString(kind == kSourceDatabase ? 63079 : 63078));
    // Depends on the order of the kind numbers: fixed and keyboard lie below database, and the
    // kinds that need a source begin with it.
    const bool withSource = kind >= kSourceDatabase;
    m_sourceCaption->setEnabled(withSource);
    m_sourceList->setEnabled(withSource);
    m_databaseCheck->setVisible(kind == kSourceDatabase);
    m_editButton->setVisible(variable || kind == kSourceMacroScript);
    bool offerNew = kind == kSourceMacroScript;
    // A new variable is normally named after the element, so New is offered only while the list
    // holds no entry of that name.
    if (variable && m_element)
        offerNew = m_sourceList->findText(m_element->m_name, Qt::MatchFixedString) < 0;
    m_newButton->setVisible(offerNew);
    m_promptCaption->setEnabled(kind != kSourceFixed);
    m_promptEdit->setEnabled(kind != kSourceFixed);
    // Above the database kind the prompt is taken from the variable or the other element, so it
    // can be read here but not typed.
    m_promptEdit->setReadOnly(kind > kSourceDatabase);
    m_firstLabelCheck->setEnabled(kind != kSourceFixed);
    m_requiredCheck->setEnabled(kind == kSourceKeyboard);
    // A required input cannot also start from the design value, so the box is open only for
    // keyboard input that is not required.
    m_designValueCheck->setEnabled(kind == kSourceKeyboard && !m_requiredCheck->isChecked());
    emit StateUpdated(kind);
}

// Shows the last applied kind again from what the element holds. It only reads the element, so a
// caller that has already changed its flags must restore them first, as refuse in ChooseKind does.
void CDataSourcePanel::GoBack()
{
    SelectKindEntry(m_kind);
    if (!m_element)
        return;
    FillSources(m_kind);
    m_promptEdit->setText(m_kind == kSourceFixed ? QString() : m_element->m_prompt);
    m_databaseCheck->setChecked(m_element->m_hideDatabaseLine);
    m_firstLabelCheck->setChecked(m_element->m_firstLabelOnly);
    m_requiredCheck->setChecked(m_element->m_required);
    m_designValueCheck->setChecked(m_element->m_designValueAsDefault);
    SetState(m_kind);
}

bool CDataSourcePanel::SourceAccepted(int kind, const QString& name) const
{
    CElement& e = *m_element;
    const int oldKind = e.m_sourceKind;
    const QString oldName = e.m_sourceName;
    // The graph judges the element by its own fields, so the candidate is written in for the
    // length of the check and then taken out again. The element must not be null; callers test
    // that.
    e.m_sourceKind = kind;
    e.m_sourceName = name;
    const bool accepted = g_DataTree.CheckElementSource(&e);
    e.m_sourceKind = oldKind;
    e.m_sourceName = oldName;
    return accepted;
}

void CDataSourcePanel::DeleteVariable(CVariable* variable)
{
    if (!variable)
        return;
    // The graph lets go first, while the pointer is still valid; deleting from the list comes
    // last.
    g_DataTree.RemoveVariable(variable);
    g_VariableList.DeleteVariable(variable);
}

// Works in three stages: prepare a source for the new kind, ask SourceAccepted, then commit. Until
// the commit only two flags of the element and perhaps a new variable have changed, and refuse
// undoes both.
void CDataSourcePanel::ChooseKind(int index)
{
    if (!m_element || m_filling || index < 0)
        return;
    const int kind = m_kindList->itemData(index).toInt();
    if (kind == m_kind)
        return;
    CElement& e = *m_element;
    const int previousKind = e.m_sourceKind;
    // What a refusal puts back: the flags a choice sets, and a variable made for it.
    const bool firstLabel = e.m_firstLabelOnly;
    const bool databaseInput = e.m_hideDatabaseLine;
    CVariable* made = nullptr;
    // The order matters: the flags go back before GoBack reads them into the boxes, and the new
    // variable is deleted before GoBack refills the source list, so it is not listed again.
    auto refuse = [&] {
        e.m_firstLabelOnly = firstLabel;
        e.m_hideDatabaseLine = databaseInput;
        DeleteVariable(made);
        GoBack();
    };
    // A variable of the kind, made now when none fits; false when none could be had.
    auto makeVariable = [&] {
        bool madeNow = false;
        CVariable* v = MakeVariable(kind, &madeNow);
        // Only a variable made by this call is remembered. One that was already on the label must
        // survive a refusal.
        if (v && madeNow)
            made = v;
        return v != nullptr;
    };

    switch (kind) {
    case kSourceFixed:
        m_sourceList->clear();
        m_promptEdit->clear();
        e.m_firstLabelOnly = false;
        break;
    case kSourceKeyboard:
        m_sourceList->clear();
        m_promptEdit->setText(e.m_prompt);
        m_firstLabelCheck->setChecked(e.m_firstLabelOnly);
        m_requiredCheck->setChecked(e.m_required);
        m_designValueCheck->setChecked(e.m_designValueAsDefault);
        break;
    case kSourceDatabase: {
        if (!g_DatabaseLink.m_jet) {
            AppMessageBox(63080, MB_OK | MB_ICONINFORMATION);
            GoBack();
            return;
        }
        if (g_DatabaseLink.m_mode == 1) {
            AppMessageBox(63081, MB_OK | MB_ICONINFORMATION);
            GoBack();
            return;
        }
        // A local copy, so a cancelled wizard leaves the element's own source name untouched.
        QString field = e.m_sourceName;
        if (!g_DatabaseLink.IsConnected() && !RunDataSourceWizard(this, g_DatabaseLink, true, field)) {
            GoBack();
            return;
        }
        m_sourceList->clear();
        ApplyListFill(m_sourceList, g_DatabaseLink.FillFieldCombo(field));
        e.m_hideDatabaseLine = true;
        m_databaseCheck->setChecked(true);
        break;
    }
    case kSourceMacroScript:
        if (!g_ScriptStore.IsEmpty()) {
            g_ScriptStore.FillCombo(m_sourceList, e.m_sourceName);
            // The selected script gets its variable now, before the source is checked below; if it
            // was made here, a refusal removes it again.
            if (m_sourceList->currentIndex() >= 0) {
                bool madeNow = false;
                CVariable* v = EnsureScriptVariable(m_sourceList->currentText(), &madeNow);
                if (madeNow)
                    made = v;
            }
        } else {
            m_sourceList->clear();
            if (!makeVariable()) {
                refuse();
                return;
            }
        }
        break;
    case kSourceElement:
        // No flag has changed and no variable was made at this point, so GoBack alone is enough.
        if (!g_ElementList.HasDataSources() || FillElements() == 0) {
            AppMessageBox(63082, MB_OK | MB_ICONINFORMATION);
            GoBack();
            return;
        }
        break;
    default:
        if (kind == kSourceDateTime) {
            // Always a new date and time, listed beside the label's others.
            g_VariableList.FillCombo(m_sourceList, kind + 5, e.m_name);
            if (!makeVariable()) {
                refuse();
                return;
            }
        } else if (IsVariableKind(kind)) {
            // Variables of this type already on the label are offered as they are; the wizard runs
            // only when there are none.
            if (g_VariableList.CountByType(kind + 5) > 0) {
                g_VariableList.FillCombo(m_sourceList, kind + 5, e.m_name);
            } else {
                m_sourceList->clear();
                if (!makeVariable()) {
                    refuse();
                    return;
                }
            }
            if (kind == kSourceIncNumber)
                e.m_firstLabelOnly = true;
        }
        break;
    }

    // Nothing is kept that would close a circle of sources, or leave the
    // element's dependants without their source.
    const bool selected = kind > kSourceKeyboard && m_sourceList->currentIndex() >= 0;
    if (!SourceAccepted(kind, selected ? m_sourceList->currentText() : e.m_sourceName)) {
        refuse();
        return;
    }

    // Required and the design value apply to keyboard input only, so any other kind clears them in
    // the element as well as in the boxes.
    if (kind != kSourceKeyboard) {
        m_firstLabelCheck->setChecked(e.m_firstLabelOnly);
        e.m_required = false;
        e.m_designValueAsDefault = false;
        m_requiredCheck->setChecked(false);
        m_designValueCheck->setChecked(false);
    }
    // Must run before the element changes, because DropScriptVariable finds the old script through
    // m_sourceName. Leaving scripts altogether passes no name to keep.
    if (previousKind == kSourceMacroScript)
        DropScriptVariable(kind == kSourceMacroScript && selected ? m_sourceList->currentText() : QString());
    // The kind goes into the element before the source, so that the graph
    // never links the element by the new name under the old kind.
    e.m_sourceKind = kind;
    if (kind > kSourceKeyboard)
        ApplySource(kind);
    SetState(kind);
    // ApplySource updates the graph only when it has a source to set. This call also covers fixed,
    // keyboard and an empty list.
    g_DataTree.UpdateElement(&e, e.m_name);
    if (m_options.renameStoreOnKindChange)
        g_DatabaseLink.RenameElementStore(e, e.m_name);
    // Set only after everything has gone through, because GoBack returns to this kind.
    m_kind = kind;
    emit KindApplied(kind);
}

void CDataSourcePanel::ChooseSource()
{
    if (!m_element || m_filling || m_sourceList->currentIndex() < 0)
        return;
    const int kind = SelectedKind();
    if (kind == kSourceMacroScript && m_element->m_sourceKind == kSourceMacroScript)
        DropScriptVariable(m_sourceList->currentText());
    // ApplySource changes neither the source name nor the prompt when it refuses, so the element
    // still tells which entry to show.
    if (!ApplySource(kind)) {
        // Refused: the list shows the element's source again.
        const QSignalBlocker block(m_sourceList);
        m_sourceList->setCurrentIndex(m_sourceList->findText(m_element->m_sourceName, Qt::MatchFixedString));
    }
}

// Stores the selected source in the element and takes over its prompt. Having nothing selected
// counts as success, since there is nothing to refuse; false means that the graph turned the
// source down.
bool CDataSourcePanel::ApplySource(int kind)
{
    if (!m_element || m_sourceList->currentIndex() < 0)
        return true;
    CElement& e = *m_element;
    const QString name = m_sourceList->currentText();
    CVariable* made = nullptr;
    if (kind == kSourceMacroScript && !name.isEmpty()) {
        bool madeNow = false;
        CVariable* v = EnsureScriptVariable(name, &madeNow);
        if (madeNow)
            made = v;
    }
    if (!SourceAccepted(kind, name)) {
        DeleteVariable(made);
        return false;
    }
    if (kind == kSourceDatabase) {
        m_promptEdit->setText(name);
        // The field's name is always shown as the prompt, but it is stored only on forms with
        // promptFromField: the barcode form does so, the two-dimensional form does not.
        if (m_options.promptFromField)
            e.m_prompt = name;
    } else if (kind == kSourceCalculation || kind == kSourceCombination || kind == kSourceMacroScript) {
        e.m_prompt.clear();
        m_promptEdit->clear();
    } else if (IsVariableKind(kind)) {
        if (CVariable* v = g_VariableList.FindVariable(kind + 5, name)) {
            m_promptEdit->setText(v->GetPrompt());
            // A variable without a prompt does not wipe out the one the element already has.
            if (!v->GetPrompt().isEmpty())
                e.m_prompt = v->GetPrompt();
            ShowDateValue(v);
        }
    } else if (kind == kSourceElement) {
        if (CElement* other = g_ElementList.FindByName(name)) {
            m_promptEdit->setText(other->m_prompt);
            if (!other->m_prompt.isEmpty())
                e.m_prompt = other->m_prompt;
        }
    }
    // The name is set before the graph is updated and before ShowCalculationResult, which compares
    // it with the calculation's name.
    e.m_sourceName = name;
    g_DataTree.UpdateElement(&e, e.m_name);
    // A calculation, new or chosen, shows its result at once, not the text
    // the element had before.
    if (kind == kSourceCalculation)
        ShowCalculationResult(g_VariableList.FindVariable(kTypeCalculation, name));
    return true;
}

// Finds the label's variable for a script or creates one. The flag turns true only once the new
// variable is in both the list and the graph, so callers know whether it is theirs to delete after
// a refusal.
CVariable* CDataSourcePanel::EnsureScriptVariable(const QString& script, bool* made)
{
    *made = false;
    if (CVariable* v = g_VariableList.FindVariable(kTypeMacroScript, script))
        return v;
    auto* v = new (std::nothrow) CMacroScript(script);
    if (!v) {
        AppMessageBox(63000, MB_OK);
        return nullptr;
    }
    if (!g_VariableList.AddVariable(v))
        return nullptr;
    g_DataTree.AddVariable(v, true);
    *made = true;
    return v;
}

void CDataSourcePanel::DropScriptVariable(const QString& keep)
{
    const QString& name = m_element->m_sourceName;
    // Stays away when the name to keep is the current one, ignoring case; otherwise picking the
    // same script again would delete its variable.
    if (name.isEmpty() || (!keep.isEmpty() && name.compare(keep, Qt::CaseInsensitive) == 0))
        return;
    CVariable* v = g_VariableList.FindVariable(kTypeMacroScript, name);
    // Another element may take its value from the same script, so the variable goes only when this
    // element is its sole user.
    if (v && g_DataTree.IsOnlyUsedBy(v, m_element))
        DeleteVariable(v);
}

CVariable* CDataSourcePanel::MakeVariable(int kind, bool* madeNow)
{
    *madeNow = false;
    const int type = kind + 5;
    // Two variables of one type and name would share one node of the graph:
    // a new one named after the element gets a number when the name is taken.
    QString name = m_element->m_name;
    // For an element named Price the names tried are Price, Price2, Price3 and so on. Macro
    // scripts skip this, since an existing variable of the same name is reused further down.
    for (int n = 2; kind != kSourceMacroScript && g_VariableList.FindVariable(type, name); ++n)
        name = m_element->m_name + QString::number(n);
    CVariable* v = g_VariableList.CreateVariable(type, name);
    if (!v)
        return nullptr;
    // The variable joins the graph only after the wizard, so a cancelled one has to be removed
    // from the list alone.
    if (!v->RunWizard(this)) {
        g_VariableList.DeleteVariable(v);
        return nullptr;
    }
    // A wizard that chose a script the label already uses gives that variable.
    CVariable* other = nullptr;
    // The wizard can change the name, so the search comes after it and leaves out the new variable
    // itself. A match replaces it and madeNow stays false, which keeps callers from deleting a
    // variable that others may use.
    for (const auto& item : g_VariableList) {
        if (item.get() != v && item->GetType() == type && item->GetName().compare(v->GetName(), Qt::CaseInsensitive) == 0) {
            other = item.get();
            break;
        }
    }
    if (other) {
        g_VariableList.DeleteVariable(v);
        v = nullptr;
    }
    if (v) {
        g_DataTree.AddVariable(v, true);
        *madeNow = true;
    } else {
        v = other;
    }
    const QString shownName = v->GetName();
    int index = m_sourceList->findText(shownName, Qt::MatchFixedString);
    if (index < 0) {
        m_sourceList->addItem(shownName);
        index = m_sourceList->count() - 1;
    }
    // Selecting by code does not emit activated, so the element does not have the source yet;
    // callers go on to ApplySource.
    m_sourceList->setCurrentIndex(index);
    return v;
}

bool CDataSourcePanel::NewSource()
{
    if (!m_element)
        return false;
    const int kind = SelectedKind();
    if (!IsVariableKind(kind) && kind != kSourceMacroScript)
        return false;
    bool madeNow = false;
    CVariable* v = MakeVariable(kind, &madeNow);
    if (!v)
        return false;
    if (!ApplySource(kind)) {
        if (madeNow) {
            // The entry is looked up by the variable's name, so it must leave the list before the
            // variable is deleted. A variable that was already there keeps its entry.
            m_sourceList->removeItem(m_sourceList->findText(v->GetName(), Qt::MatchFixedString));
            DeleteVariable(v);
        }
        m_sourceList->setCurrentIndex(m_sourceList->findText(m_element->m_sourceName, Qt::MatchFixedString));
        return false;
    }
    // Scripts keep the button, because SetState offers New for them at all times.
    if (kind != kSourceMacroScript)
        m_newButton->hide();
    return true;
}

void CDataSourcePanel::EditSource()
{
    if (!m_element)
        return;
    if (m_sourceList->currentIndex() < 0) {
        ShowMessage({ 0, QStringLiteral("Please select a source name."), MB_OK, -1 });
        return;
    }
    const int kind = SelectedKind();
    const QString name = m_sourceList->currentText();
    CVariable* v = kind >= kSourceOptionList && kind <= kSourceCombination ? g_VariableList.FindVariable(kind + 5, name) : nullptr;
    if (v) {
        if (v->EditProperties(this)) {
            m_promptEdit->setText(v->GetPrompt());
            m_element->m_prompt = v->GetPrompt();
            ShowCalculationResult(v);
        }
        // The date text is refreshed even when the dialog was cancelled; the cast inside ignores
        // other variables.
        ShowDateValue(v);
        return;
    }
    if (kind != kSourceMacroScript)
        return;
    auto* script = new (std::nothrow) CMacroScript(name);
    if (!script) {
        AppMessageBox(63000, MB_OK);
        return;
    }
    if (!g_VariableList.AddVariable(script))
        return;
    g_DataTree.AddVariable(script, true);
    if (script->EditProperties(this))
        m_promptEdit->setText(script->GetPrompt());
}

void CDataSourcePanel::ShowDateValue(const CVariable* variable)
{
    const auto* date = dynamic_cast<const CDateTime*>(variable);
    // Does nothing for null or for another type of variable, so callers need not test. The
    // callback is optional, and a form without one shows no text here.
    if (!date || !m_options.variableText)
        return;
    m_options.variableText(CDateTime::FormatDateTime(date->m_format, CurrentTime()));
}

void CDataSourcePanel::ShowCalculationResult(CVariable* variable)
{
    auto* calculation = dynamic_cast<CCalculation*>(variable);
    if (!calculation)
        return;
    // The result is worked out from what the elements show now: a
    // calculation read from the label has none until then.
    calculation->TakeElementValues();
    // A result that is no number is left to the print, which names the value
    // it could not read.
    if (calculation->m_result == CLocaleNumber::ErrorText())
        return;
    // This element's own field shows it, the others show it themselves.
    if (m_element && m_options.variableText && m_element->GetSourceKind() == kSourceCalculation
        && m_element->GetSourceName().compare(calculation->GetName(), Qt::CaseInsensitive) == 0)
        m_options.variableText(calculation->m_result);
    calculation->ShowResult(m_options.variableText ? m_element : nullptr);
}

void CDataSourcePanel::OnRuleClicked()
{
    // Required wins: the design value box is cleared and locked before the boxes are copied into
    // the element, so both flags are never stored as true together.
    if (m_requiredCheck->isChecked())
        m_designValueCheck->setChecked(false);
    m_designValueCheck->setEnabled(!m_requiredCheck->isChecked());
    if (!m_element)
        return;
    m_element->m_firstLabelOnly = m_firstLabelCheck->isChecked();
    m_element->m_required = m_requiredCheck->isChecked();
    m_element->m_designValueAsDefault = m_designValueCheck->isChecked();
    m_element->m_hideDatabaseLine = m_databaseCheck->isChecked();
}

// To be called after the element has its new name, while m_previousName still holds the old one.
void CDataSourcePanel::ElementRenamed()
{
    if (!m_element)
        return;
    // A prompt that is still the element's name, as a new element's is,
    // follows the name; one of the designer's own stays.
    if (m_element->m_prompt == m_previousName && m_element->m_name != m_previousName) {
        m_element->m_prompt = m_element->m_name;
        if (m_kind != kSourceFixed)
            m_promptEdit->setText(m_element->m_prompt);
    }
    g_DataTree.UpdateElement(m_element, m_previousName);
    g_DatabaseLink.RenameElementStore(*m_element, m_previousName);
    // Comes last, because the graph and the database link both find their entries by the old name.
    m_previousName = m_element->m_name;
}
