#pragma once

#include "variables/ui/VariableSheet.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CIncNumber;

// The incrementing number's pages: the start value, the counting, the limit.
std::vector<CVariablePage*> MakeIncNumberPages(CVariable& variable);

// Control ids of the templates are the widgets' object names.
class CIncPage1 : public CVariablePage {
    Q_OBJECT
public:
    enum { IDD = 217 };
    explicit CIncPage1(CIncNumber& variable);
    void OnSetActive() override;
    bool OnKillActive() override;
    void OnSheetAccepted() override;

    void OnRadio(int kind);
    void OnCounterChosen();
    void OnNewCounter();
    void OnDeleteCounter();

    QRadioButton* m_fixed;
    QLineEdit* m_value;
    QRadioButton* m_keyboard;
    QLineEdit* m_prompt;
    QRadioButton* m_counter;
    QComboBox* m_counters;
    QLabel* m_counterLabel;
    QLineEdit* m_counterValue;
    QPushButton* m_newCounter;
    QPushButton* m_deleteCounter;
    QRadioButton* m_database;
    QComboBox* m_fields;
    QRadioButton* m_element;
    QComboBox* m_elements;

private:
    void Enable(int kind);
    int CheckedKind() const;

    CIncNumber& m_variable;
    // The counter and value that reach the store when the sheet ends with OK.
    QString m_pendingCounter;
    QString m_pendingValue;
};

class CIncPage2 : public CVariablePage {
    Q_OBJECT
public:
    enum { IDD = 218 };
    explicit CIncPage2(CIncNumber& variable);
    void OnSetActive() override;
    bool OnKillActive() override;

    QLineEdit* m_step;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QLineEdit* m_every;
    QComboBox* m_charSet;
    QLabel* m_customLabel;
    QLineEdit* m_custom;

private:
    void Enable();
    CIncNumber& m_variable;
};

class CIncPage3 : public CVariablePage {
    Q_OBJECT
public:
    enum { IDD = 219 };
    explicit CIncPage3(CIncNumber& variable);
    void OnSetActive() override;
    bool OnKillActive() override;

    QComboBox* m_mode;
    QRadioButton* m_fixed;
    QLineEdit* m_value;
    QRadioButton* m_keyboard;
    QLineEdit* m_prompt;
    QRadioButton* m_database;
    QComboBox* m_fields;
    QRadioButton* m_element;
    QComboBox* m_elements;

private:
    void Enable(bool runWizard);
    CIncNumber& m_variable;
};

// Shared by the pages: whether the label's link can offer database fields,
// and a whole number of an edit checked for its range (false, reported).
bool LabelDatabaseUsable();
bool ReadRangedInt(QLineEdit* edit, qint64 low, qint64 high, int& value);
