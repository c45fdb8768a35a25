#pragma once

#include <QString>
#include <QStringList>

#include "variables/ui/VariableSheet.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class CMacroScript;

// The page of the macro-script sheets (wizard and properties) for the kinds
// that share the macro script's sheet.
std::vector<CVariablePage*> MakeScriptPages(CVariable& variable);

// The one page on which a macro script is written, checked, named and stored.
// It compiles with the variable's own script object and stores in
// g_ScriptStore at once: every label that uses the script follows. Beside the
// editor, a help list of the language (category, group, entry) inserts an
// entry's syntax with its «placeholders» into the source.
class CScriptPage1 : public CVariablePage {
    Q_OBJECT
public:
    enum { IDD = 272 };
    explicit CScriptPage1(CMacroScript& variable);

    void OnSetActive() override;
    // Leaving (OK) and finishing the wizard: an unstored text is offered for
    // storing, and only a successful store lets the page go.
    bool OnKillActive() override;

    // Handlers of the controls.
    void OnCategoryChanged();
    void OnGroupChanged();
    void OnEntryChanged();
    void OnInsert();
    void OnSourceChanged();
    void OnSourceSelectionChanged();
    void OnNameEdited();
    void OnNameChosen();
    bool Store();
    void OnCheck();
    void OnUndo();

    bool IsSaved() const { return m_saved; }
    bool IsNewScript() const { return m_newScript; }
    // The editor's text in the form the store keeps (lines end with CR LF).
    QString SourceText() const;

    QPlainTextEdit* m_source;
    QComboBox* m_name;
    QPushButton* m_store;
    QListWidget* m_categories;
    QListWidget* m_groups;
    QListWidget* m_entries;
    QLabel* m_syntax;
    QPushButton* m_insert;
    QPushButton* m_undo;
    QPushButton* m_check;

    // The help table's names, for the lists and the tests.
    static QStringList HelpCategories();

private:
    void EnableStore();
    // Whether the chosen category is the label's own "Variables".
    bool IsVariablesCategory() const;
    void SetSourceText(const QString& text);

    CMacroScript& m_variable;
    bool m_newScript = true;
    bool m_saved = false;
    bool m_hasVariables = false;
    // Set while the page itself changes the editor, whose text and selection
    // notifications then stay quiet.
    bool m_quiet = false;
};
