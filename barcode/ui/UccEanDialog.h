#pragma once

#include <QDialog>

#include "barcode/UccEanData.h"

class CListCtrlEx;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The AI picker: every application identifier of the table, one to choose.
class CUccAppIDDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 440, IDC_LIST = 1219 };

    explicit CUccAppIDDlg(QWidget* parent = nullptr);

    void FillUccAppIdList();
    // The AI of the row last clicked; -1 before any.
    int GetAppId() const { return m_appId; }

    CListCtrlEx* m_list;
    QPushButton* m_ok;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeRow(int row);

    int m_appId = -1;
};

// The AI list editor of a GS1 data variable. It edits its own copy of the list;
// OK stays open while the list does not make a script that compiles.
class CUccEanDialog : public QDialog {
    Q_OBJECT
public:
    enum {
        IDD = 439,
        IDC_LIST = 1219,
        IDC_ADD = 1243,
        IDC_REMOVE = 1532,
        IDC_UP = 1168,
        IDC_DOWN = 1170,
        IDC_SOURCE = 1000,
        IDC_ELEMENT = 1001,
        IDC_PROMPT = 1072,
        IDC_ELEMENT_CAPTION = 1254,
        IDC_PROMPT_CAPTION = 1132,
        IDC_VALUE = 1178,
        IDC_DECIMAL_CAPTION = 1666,
        IDC_DECIMAL = 1646,
        IDC_DECIMAL_SPIN = 1647,
        IDC_FORMAT = 1238,
        IDC_PREFIX = 1214,
        IDC_SUFFIX = 1215,
        IDC_CHECK = 1201,
    };

    // mode: -1 for a free list, else the one AI the list is limited to.
    explicit CUccEanDialog(QWidget* parent = nullptr, int mode = -1);

    // Before the dialog opens: the records to start from (copied).
    void SetList(const CUccSubStringArray& list) { m_subStrings.Assign(list); }
    CUccSubStringArray& GetList() { return m_subStrings; }
    tagUCCSUBSTRING* GetCurrent() const { return m_current; }

    int exec() override;
    void accept() override;
    void reject() override;

    void Add();
    void Remove();
    void MoveUp();
    void MoveDown();
    void SelectRow(int row);
    void UpdateControls();

    CListCtrlEx* m_list;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_up;
    QPushButton* m_down;
    QComboBox* m_source;
    QComboBox* m_element;
    QLineEdit* m_prompt;
    QLabel* m_elementCaption;
    QLabel* m_promptCaption;
    QLineEdit* m_value;
    QLabel* m_decimalCaption;
    QLineEdit* m_decimal;
    QSpinBox* m_spin;
    QLabel* m_format;
    QLineEdit* m_prefix;
    QLineEdit* m_suffix;
    QCheckBox* m_check;
    QPushButton* m_ok;

    // Runs the editor for a GS1 data variable (the variable's dialog hook).
    static bool Run(QWidget* parent, CUccSubStringArray& list, int mode);

private:
    void OnInit();
    void AddRow(const tagUCCSUBSTRING& item);
    void SetRowTexts(int row, const tagUCCSUBSTRING& item);
    void LoadControls();
    void OnSourceChosen(int index);
    void OnElementChosen(int index);
    // Makes the element of the combo's selection the source of the current AI.
    void TakeElement();
    void OnDecimalEdited(const QString& text);
    void Swap(int a, int b);
    // Creates a sub-string of the AI, appends it and selects it.
    void AppendAppId(int appId);

    CUccSubStringArray m_subStrings;
    tagUCCSUBSTRING* m_current = nullptr;
    int m_mode = -1;
    bool m_open = false;
    bool m_loading = false;
};

// Installs the editor as the GS1 data variable's dialog.
void InstallBarcodeDialogs();
