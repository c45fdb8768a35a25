#pragma once

#include <QDialog>

class QToolButton;
class QTreeWidgetItem;
class CListCtrlEx;

// The order in which the data-entry panel asks for the label's prompted
// inputs: the elements with a keyboard or database-field source and the
// variables with such an input in the upper list, the other variables in the
// lower one. OK writes the entry orders as the lists show them; Cancel
// changes nothing.
class CEntryListDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 176 };
    explicit CEntryListDlg(QWidget* parent = nullptr);

    void accept() override;

    // The list that the move buttons work on: 0 the upper, 1 the lower.
    int ActiveList() const { return m_active; }
    // A click on a list (after the list has taken it) makes it the active one.
    void OnClickList(int list);
    void MoveTop();
    void MoveUp();
    void MoveDown();
    void MoveBottom();

    CListCtrlEx* m_prompted;
    CListCtrlEx* m_others;
    QToolButton* m_top;
    QToolButton* m_up;
    QToolButton* m_down;
    QToolButton* m_bottom;

private:
    CListCtrlEx* Active() const;
    // Sorts the list by item data, smaller first; the item selected before
    // stays selected.
    void SortByData(CListCtrlEx* list);

    int m_active = 0;
    // The entry each list had selected when it was last clicked.
    QTreeWidgetItem* m_remembered[2] = {nullptr, nullptr};
};
