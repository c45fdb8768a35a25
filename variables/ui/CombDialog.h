#pragma once

#include <QDialog>

class CCombination;
class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

// Arranges the parts of a combination: the data of elements, fixed texts and
// character codes, in order. It edits the combination it is given in place;
// OK builds and stores the combination's script and stays open when the parts
// make no script.
class CCombDialog : public QDialog {
    Q_OBJECT
public:
    // Control ids of the dialog template, kept as object names.
    enum {
        IDD = 458,
        IDC_ELEMENTS = 1166,
        IDC_PARTS = 1677,
        IDC_TEXT = 1049,
        IDC_CODE = 1672,
        IDC_ADD = 1243,
        IDC_REMOVE = 1284,
        IDC_TOP = 1167,
        IDC_UP = 1168,
        IDC_DOWN = 1170,
        IDC_BOTTOM = 1172,
    };
    static constexpr int kHelpContext = 98378;

    CCombDialog(CCombination& combination, QWidget* parent = nullptr);
    void accept() override;

    void Add();
    void Remove();
    void MoveToTop();
    void MoveUp();
    void MoveDown();
    void MoveToBottom();

    QListWidget* m_elements;
    QListWidget* m_parts;
    QLineEdit* m_text;
    QLineEdit* m_code;
    QToolButton* m_add;
    QToolButton* m_remove;
    QToolButton* m_top;
    QToolButton* m_up;
    QToolButton* m_down;
    QToolButton* m_bottom;
    QPushButton* m_ok;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The buttons follow the selections and the edits.
    void UpdateControls();
    void FillParts(int selected);
    int SelectedPart() const;
    void Move(int to);

    CCombination& m_combination;
};
