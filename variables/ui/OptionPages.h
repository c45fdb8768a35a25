#pragma once

#include "variables/ui/VariableSheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CListCtrlEx;
class COptionList;

// The option list's five pages: the wizard shows them all (1 -> 2 -> 3 (-> 4),
// or 1 -> 5), the properties one of 2, 4 and 5.
std::vector<CVariablePage*> MakeOptionListPages(CVariable& variable);

// Page 1: a typed list or a database table (wizard only).
class COptionPage1 : public CVariablePage {
    Q_OBJECT
public:
    enum { IDD = 214 };
    explicit COptionPage1(COptionList& variable);
    void OnSetActive() override;
    bool OnKillActive() override;
    int NextPage() override;

    QRadioButton* m_typed;
    QRadioButton* m_database;

private:
    COptionList& m_variable;
};

// Pages 2 and 4: a typed list, with values of their own on page 4.
class COptionListPage : public CVariablePage {
    Q_OBJECT
public:
    COptionListPage(COptionList& variable, bool withValues);
    void OnSetActive() override;
    bool OnKillActive() override;

    void OnAdd();
    void OnReplace();
    void OnDelete();
    void OnSort();
    // -2 top, -1 up, 1 down, 2 bottom.
    void OnMove(int how);

    CListCtrlEx* m_list;
    QLineEdit* m_entry;
    QLineEdit* m_value = nullptr;
    QPushButton* m_add;
    QPushButton* m_replace;
    QPushButton* m_delete;
    QPushButton* m_sort;
    QPushButton* m_top;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_bottom;
    QLineEdit* m_prompt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnListClick();
    void OnEntryChanged();
    void OnValueChanged();
    void UpdateSort();
    void SetRow(int row, const QString& key, const QString& value);

    COptionList& m_variable;
    bool m_withValues;
};

class COptionPage2 : public COptionListPage {
    Q_OBJECT
public:
    enum { IDD = 215 };
    explicit COptionPage2(COptionList& variable) : COptionListPage(variable, false) {}
};

// Page 3: whether the options get values of their own (wizard only).
class COptionPage3 : public CVariablePage {
    Q_OBJECT
public:
    enum { IDD = 216 };
    explicit COptionPage3(COptionList& variable);
    void OnSetActive() override;

    QRadioButton* m_same;
    QRadioButton* m_separate;

private:
    void SetButtons();
    COptionList& m_variable;
};

class COptionPage4 : public COptionListPage {
    Q_OBJECT
public:
    enum { IDD = 298 };
    explicit COptionPage4(COptionList& variable) : COptionListPage(variable, true) {}
};

// Page 5: the option list's own database source.
class COptionPage5 : public CVariablePage {
    Q_OBJECT
public:
    enum { IDD = 300 };
    explicit COptionPage5(COptionList& variable);
    void OnSetActive() override;
    bool OnKillActive() override;

    void Refresh();
    void OnSeparate();
    void OnChooseSource();

    QLabel* m_path;
    QLabel* m_kind;
    QLabel* m_table;
    QPushButton* m_choose;
    QComboBox* m_order;
    QComboBox* m_keyField;
    QCheckBox* m_separate;
    QComboBox* m_valueField;
    QLineEdit* m_prompt;

private:
    void FillFields(QComboBox* combo, const QString& select);
    COptionList& m_variable;
};
