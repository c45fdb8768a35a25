#include "variables/ui/ScriptPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "design/FormControls.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "variables/MacroScript.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"

namespace {
// The placeholder marks of the help texts.
constexpr QChar kOpen(0x00AB);
constexpr QChar kClose(0x00BB);

struct HelpEntry {
    const char* name;
    const char* syntax;
    const char* description;
};
struct HelpGroup {
    const char* name;
    std::vector<HelpEntry> entries;
};
struct HelpCategory {
    const char* name;
    std::vector<HelpGroup> groups;
};

// The language's help, as the page shows it (UTF-8).
const std::vector<HelpCategory>& HelpTable()
{
    static const std::vector<HelpCategory> table = {
        {"Operators",
         {{"arithmetic",
           {{"+", "+", "addition"},
            {"-", "-", "subtraction"},
            {"/", "/", "division"},
            {"*", "*", "multiplication"},
            {"MOD", "MOD", "modulo remainder"}}},
          {"string", {{"+", "+", "concatenate strings"}}},
          {"logical", {{"AND", "AND", "logical AND"}, {"OR", "OR", "logical OR"}}},
          {"conditional",
           {{"<", "<", "less than"},
            {"<=", "<=", "less than or equal"},
            {">", ">", "greater than"},
            {">=", ">=", "greater than or equal"},
            {"=", "=", "equal"},
            {"<>", "<>", "not equal"}}}}},
        {"Functions",
         {{"integer",
           {{"ASC", "ASC(«string»)", "ASCII value of first character in «string»"},
            {"LEN", "LEN(«string»)", "number of characters in «string»"},
            {"VAL", "VAL(«string»)", "numerical equivalent of «string» as an integer value"},
            {"INT", "INT(«float»)", "integer value of «float»"},
            {"INSTR", "INSTR(«string1»,«string2»)",
             "search for «string2» in «string1» - returns 0 if cannot find «string2» in «string1», otherwise returns "
             "the character position of «string2» in «string1»"},
            {"INSTR", "INSTR(«string1»,«string2»,«integer»)",
             "search for «string2» in «string1» starting at position «integer»- returns 0 if cannot find «string2» "
             "in «string1», otherwise returns the character position of «string2» in «string1»"}}},
          {"floating point",
           {{"FVAL", "FVAL(«string»)", "numerical equivalent of «string» as a floating point value"},
            {"FLOAT", "FLOAT(«integer»)", "floating point value of «integer»"}}},
          {"string",
           {{"CHR$", "CHR$(«integer»)", "character corresponding to ASCII value of «integer»"},
            {"STR$", "STR$(«integer»)", "convert «integer» to string representation"},
            {"LEFT$", "LEFT$(«string»,«integer»)", "returns «integer» characters from left end of «string»"},
            {"RIGHT$", "RIGHT$(«string»,«integer»)", "returns «integer» characters from right end of «string»"},
            {"MID$", "MID$(«string»,«integer1»,«integer2»)",
             "returns «integer2» characters from «string» starting at position «integer1»"},
            {"MID$", "MID$(«string»,«integer»)",
             "returns all remaining characters from «string» starting from position «integer»"},
            {"UCASE$", "UCASE$(«string»)", "convert «string» to uppercase"},
            {"LCASE$", "LCASE$(«string»)", "convert «string» to lowercase"},
            {"LTRIM$", "LTRIM$(«string»)", "trim leading spaces from «string»"},
            {"RTRIM$", "RTRIM$(«string»)", "trim trailing spaces from «string»"},
            {"TRIM$", "TRIM$(«string»)", "trim leading and trailing spaces from «string»"}}},
          {"date & time",
           {{"TIME$", "TIME$(«string»)", "returns the current time according to the format specification «string»"},
            {"DATE$", "DATE$(«string»)",
             "returns the current date according to the format specification «string»"}}},
          {"checksum",
           {{"CSUM$", "CSUM$(«integer»,«string»)",
             "returns the check characters for the data in «string» according to the algorithm selected by "
             "«integer» - see the on-line help for available algorithms"}}}}},
        {"Expressions",
         {{"conditional",
           {{"IF...THEN", "IF «expression» THEN «statement»", "single line conditional statement"},
            {"IF...THEN...ENDIF", "IF «expression» THEN «statement_list» ENDIF", "compound conditional statement"},
            {"IF...THEN...ELSE...ENDIF", "IF «expression» THEN «statement_list» ELSE «statement_list» ENDIF",
             "compound conditional statement with ELSE clause"}}},
          {"loop",
           {{"FOR...TO...NEXT", "FOR «integer_variable=expression» TO «expression» «statement_list» NEXT «integer_variable»",
             "repeat «statement_list» for each value of «integer_variable»"}}},
          {"branch",
           {{"GOTO", "GOTO «label:»",
             "jump to statement following label (note - labels are denoted by a ':' suffix)"}}}}},
    };
    return table;
}

const char* const kVariablesCategory = "Variables";
const char* const kVariableGroups[] = {"integer", "floating point", "string", "internal"};
const char* const kVariableSuffixes[] = {"", "#", "$"};
const char* const kSeparator = "  :  ";

bool IsNameLetter(QChar c) { return c.unicode() < 256 && c.isLetter(); }

// A script name: a letter, then letters, digits and "_".
bool IsValidScriptName(const QString& name)
{
    if (name.isEmpty() || !IsNameLetter(name.front()))
        return false;
    for (QChar c : name)
        if (!IsNameLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('_'))
            return false;
    return true;
}

} // namespace

std::vector<CVariablePage*> MakeScriptPages(CVariable& variable)
{
    auto* script = dynamic_cast<CMacroScript*>(&variable);
    if (!script)
        return {};
    return {new CScriptPage1(*script)};
}

QStringList CScriptPage1::HelpCategories()
{
    QStringList names;
    for (const HelpCategory& category : HelpTable())
        names << QString::fromUtf8(category.name);
    return names;
}

CScriptPage1::CScriptPage1(CMacroScript& variable) : CVariablePage(tr("Macro Script")), m_variable(variable)
{
    m_source = Numbered(new QPlainTextEdit(this), 1104);
    m_source->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_source->setTabChangesFocus(false);
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setStyleHint(QFont::TypeWriter);
    m_source->setFont(mono);
    m_name = Numbered(new QComboBox(this), 1366);
    m_name->setEditable(true);
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_store = Numbered(new QPushButton(tr("&Store"), this), 1362);
    m_categories = Numbered(new QListWidget(this), 1490);
    m_groups = Numbered(new QListWidget(this), 1491);
    m_entries = Numbered(new QListWidget(this), 1492);
    m_syntax = Numbered(new QLabel(this), 1072);
    m_syntax->setWordWrap(true);
    m_syntax->setTextFormat(Qt::PlainText);
    m_syntax->setMinimumHeight(m_syntax->fontMetrics().lineSpacing() * 3);
    m_syntax->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_insert = Numbered(new QPushButton(tr("&Insert"), this), 1493);
    m_undo = Numbered(new QPushButton(tr("&Undo"), this), 1495);
    m_check = Numbered(new QPushButton(tr("&Check"), this), 1494);

    auto* nameLabel = new QLabel(tr("Script &name:"), this);
    nameLabel->setBuddy(m_name);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(m_store);
    auto* editRow = new QHBoxLayout;
    editRow->addStretch(1);
    editRow->addWidget(m_undo);
    editRow->addWidget(m_check);
    auto* help = new QGridLayout;
    help->addWidget(new QLabel(tr("Category"), this), 0, 0);
    help->addWidget(new QLabel(tr("Group"), this), 0, 1);
    help->addWidget(new QLabel(tr("Entry"), this), 0, 2);
    help->addWidget(m_categories, 1, 0);
    help->addWidget(m_groups, 1, 1);
    help->addWidget(m_entries, 1, 2);
    help->addWidget(m_syntax, 2, 0, 1, 2);
    help->addWidget(m_insert, 2, 2, Qt::AlignRight | Qt::AlignTop);
    for (QListWidget* list : {m_categories, m_groups, m_entries})
        list->setMaximumHeight(list->fontMetrics().lineSpacing() * 8);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(nameRow);
    layout->addWidget(m_source, 1);
    layout->addLayout(editRow);
    layout->addLayout(help);
    m_source->setMinimumSize(420, 160);

    // 1. The help categories, with the label's data when it has any.
    m_hasVariables = g_ElementList.HasDataSources();
    m_categories->addItems(HelpCategories());
    if (m_hasVariables)
        m_categories->addItem(QString::fromLatin1(kVariablesCategory));
    m_categories->setCurrentRow(0);
    OnCategoryChanged();

    // 2. and 3. The stored scripts; an existing script keeps its name.
    const QString name = m_variable.GetScriptName();
    g_ScriptStore.FillCombo(m_name, name);
    m_newScript = name.isEmpty();
    if (m_newScript) {
        m_name->setCurrentIndex(-1);
        m_name->setEditText(QString());
        m_saved = false;
    } else {
        // Exactly this script: the combo box's own choice (the first name that
        // begins with it, ignoring case) could be another one, which a store
        // would then overwrite.
        const int index = m_name->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_name->setCurrentIndex(index);
        if (index < 0)
            m_name->setEditText(name);
        SetSourceText(g_ScriptStore.Lookup(name));
        m_name->setEnabled(false);
        m_saved = true;
    }
    // 4.
    m_store->setEnabled(false);
    m_undo->setEnabled(false);
    m_check->setEnabled(false);

    // 5. The editor's notifications.
    connect(m_source, &QPlainTextEdit::textChanged, this, &CScriptPage1::OnSourceChanged);
    connect(m_source, &QPlainTextEdit::cursorPositionChanged, this, &CScriptPage1::OnSourceSelectionChanged);
    connect(m_categories, &QListWidget::currentRowChanged, this, [this] { OnCategoryChanged(); });
    connect(m_groups, &QListWidget::currentRowChanged, this, [this] { OnGroupChanged(); });
    connect(m_entries, &QListWidget::currentRowChanged, this, [this] { OnEntryChanged(); });
    connect(m_entries, &QListWidget::itemDoubleClicked, this, [this] { OnInsert(); });
    connect(m_insert, &QPushButton::clicked, this, &CScriptPage1::OnInsert);
    connect(m_name->lineEdit(), &QLineEdit::textEdited, this, &CScriptPage1::OnNameEdited);
    connect(m_name, &QComboBox::activated, this, [this] { OnNameChosen(); });
    connect(m_store, &QPushButton::clicked, this, [this] { Store(); });
    connect(m_check, &QPushButton::clicked, this, &CScriptPage1::OnCheck);
    connect(m_undo, &QPushButton::clicked, this, &CScriptPage1::OnUndo);
}

void CScriptPage1::OnSetActive()
{
    // 6. The wizard form ends on this page.
    if (CVariableSheet* sheet = Sheet())
        sheet->SetWizardButtons(CVariableSheet::kFinish);
}

QString CScriptPage1::SourceText() const
{
    QString text = m_source->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void CScriptPage1::SetSourceText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_quiet = true;
    m_source->setPlainText(shown);
    m_quiet = false;
}

bool CScriptPage1::IsVariablesCategory() const
{
    return m_hasVariables && m_categories->currentRow() == int(HelpTable().size());
}

void CScriptPage1::OnCategoryChanged()
{
    m_groups->clear();
    const int row = m_categories->currentRow();
    if (IsVariablesCategory()) {
        for (int i = 0; i < 3; ++i)
            m_groups->addItem(QString::fromLatin1(kVariableGroups[i]));
        if (g_VariableList.HasInternal())
            m_groups->addItem(QString::fromLatin1(kVariableGroups[3]));
    } else if (row >= 0 && row < int(HelpTable().size())) {
        for (const HelpGroup& group : HelpTable()[size_t(row)].groups)
            m_groups->addItem(QString::fromUtf8(group.name));
    }
    m_entries->clear();
    m_syntax->clear();
    m_insert->setEnabled(false);
}

void CScriptPage1::OnGroupChanged()
{
    m_entries->clear();
    const int group = m_groups->currentRow();
    if (group >= 0 && IsVariablesCategory()) {
        if (group < 3) {
            for (const auto& element : g_ElementList)
                if (element->GetSourceKind() != kSourceFixed)
                    m_entries->addItem(element->GetName() + QLatin1String(kVariableSuffixes[group]));
        } else {
            for (const auto& variable : g_VariableList)
                if (variable->GetType() == kTypeInternal)
                    m_entries->addItem(variable->GetName() + QLatin1Char('$'));
        }
    } else if (group >= 0) {
        const int category = m_categories->currentRow();
        if (category >= 0 && category < int(HelpTable().size())) {
            const auto& groups = HelpTable()[size_t(category)].groups;
            if (group < int(groups.size()))
                for (const HelpEntry& entry : groups[size_t(group)].entries)
                    m_entries->addItem(QString::fromUtf8(entry.name));
        }
    }
    m_syntax->clear();
    m_insert->setEnabled(false);
}

namespace {
const HelpEntry* ChosenEntry(int category, int group, int entry)
{
    if (category < 0 || category >= int(HelpTable().size()))
        return nullptr;
    const auto& groups = HelpTable()[size_t(category)].groups;
    if (group < 0 || group >= int(groups.size()))
        return nullptr;
    const auto& entries = groups[size_t(group)].entries;
    if (entry < 0 || entry >= int(entries.size()))
        return nullptr;
    return &entries[size_t(entry)];
}
} // namespace

void CScriptPage1::OnEntryChanged()
{
    const int row = m_entries->currentRow();
    if (row < 0)
        return;
    if (IsVariablesCategory()) {
        m_syntax->setText(QString::fromLatin1(kSeparator));
    } else if (const HelpEntry* entry = ChosenEntry(m_categories->currentRow(), m_groups->currentRow(), row)) {
        m_syntax->setText(QString::fromUtf8(entry->syntax) + QString::fromLatin1(kSeparator)
                          + QString::fromUtf8(entry->description));
    }
    m_insert->setEnabled(true);
}

void CScriptPage1::EnableStore()
{
    m_store->setEnabled(!m_name->currentText().isEmpty() && !m_source->document()->isEmpty());
}

void CScriptPage1::OnInsert()
{
    const int row = m_entries->currentRow();
    if (row < 0)
        return;
    QString syntax;
    if (IsVariablesCategory())
        syntax = m_entries->item(row)->text();
    else if (const HelpEntry* entry = ChosenEntry(m_categories->currentRow(), m_groups->currentRow(), row))
        syntax = QString::fromUtf8(entry->syntax);
    else
        return;
    m_quiet = true;
    QTextCursor cursor = m_source->textCursor();
    cursor.insertText(syntax);
    m_source->setTextCursor(cursor);
    m_quiet = false;
    m_source->setFocus();
    m_undo->setEnabled(m_source->document()->isUndoAvailable());
    EnableStore();
    m_saved = false;
    m_check->setEnabled(true);
}

void CScriptPage1::OnSourceChanged()
{
    if (m_quiet)
        return;
    EnableStore();
    m_saved = false;
    m_undo->setEnabled(m_source->document()->isUndoAvailable());
    m_check->setEnabled(true);
}

void CScriptPage1::OnSourceSelectionChanged()
{
    if (m_quiet)
        return;
    const QString text = m_source->toPlainText();
    const int length = int(text.size());
    QTextCursor cursor = m_source->textCursor();
    int s = cursor.selectionStart();
    int e = cursor.selectionEnd();
    const int start = s;
    const int end = e;
    // A click inside a «placeholder» takes all of it, marks included, so that
    // typing replaces it.
    if (s < length && text[s] != kOpen) {
        for (int i = s - 1; i >= 0; --i) {
            if (text[i] == kClose)
                break;
            if (text[i] == kOpen) {
                s = i;
                break;
            }
        }
    }
    if (e < length) {
        if (text[e] == kClose) {
            ++e;
        } else {
            for (int i = e + 1; i < length; ++i) {
                if (text[i] == kOpen)
                    break;
                if (text[i] == kClose) {
                    e = i + 1;
                    break;
                }
            }
        }
    }
    if (s == start && e == end)
        return;
    cursor.setPosition(s);
    cursor.setPosition(e, QTextCursor::KeepAnchor);
    m_quiet = true;
    m_source->setTextCursor(cursor);
    m_quiet = false;
}

void CScriptPage1::OnNameEdited() { EnableStore(); }

void CScriptPage1::OnNameChosen()
{
    SetSourceText(g_ScriptStore.Lookup(m_name->currentText()));
    m_saved = !m_newScript;
    m_check->setEnabled(false);
}

bool CScriptPage1::Store()
{
    const QString source = SourceText();
    if (!m_variable.GetScript().Compile(source)) {
        AppMessageBoxText(m_variable.GetScript().GetErrorText(), MB_OK | MB_ICONWARNING);
        m_source->setFocus();
        return false;
    }
    const QString name = m_name->currentText().trimmed();
    if (!IsValidScriptName(name)) {
        AppMessageBox(63150, MB_OK | MB_ICONWARNING);
        m_name->setFocus();
        return false;
    }
    if (m_newScript && g_ScriptStore.Contains(name)) {
        AppMessageBox(63148, MB_OK | MB_ICONWARNING);
        return false;
    }
    g_ScriptStore.SetAt(name, source);
    m_saved = true;
    m_store->setEnabled(false);
    // The parameters follow the stored text (the answer is of no use here).
    m_variable.UsesInternalVariable();
    m_variable.SetScriptName(name);
    return true;
}

void CScriptPage1::OnCheck()
{
    if (m_variable.GetScript().Compile(SourceText())) {
        AppMessageBox(63191, MB_OK | MB_ICONINFORMATION);
        return;
    }
    AppMessageBoxText(m_variable.GetScript().GetErrorText(), MB_OK | MB_ICONWARNING);
    m_source->setFocus();
}

void CScriptPage1::OnUndo()
{
    m_source->undo();
    m_source->setFocus();
}

bool CScriptPage1::OnKillActive()
{
    if (m_saved)
        return true;
    // Yes stores and leaves when the store succeeds; No and Cancel stay.
    if (AppMessageBox(63149, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return false;
    return Store();
}
