#pragma once

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include "database/DatabaseLink.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QMimeData;
class QPushButton;
class CRecordGrid;
struct tagRECORDFILTER;

// The print-list dialog: the records of the label's data source on the left,
// the chosen records with their copy counts on the right. Records move across
// by buttons, double clicks and dragging, or the list is rebuilt from one of
// the two condition editors; the list can be saved as a named filter, and OK
// makes it a filter of the working list whose name m_filterName hands back.
// Widgets carry their control numbers as object names.
class CFilterDialog1 : public QDialog {
    Q_OBJECT
public:
    // labelLink: the label's link (by default the label's own).
    explicit CFilterDialog1(QWidget* parent = nullptr, CDatabaseLink* labelLink = nullptr);
    ~CFilterDialog1() override;

    void OnInitDialog();
    int DoModal();

    // Controls.
    void OnAddSelected();
    void OnAddAll();
    void OnRemoveSelected();
    void OnRemoveAll();
    void OnConditionEditor();
    void OnSearchEditor();
    void OnLoadFilter();
    void OnSaveFilter();
    void OnDeleteFilter();
    void OnTimer();
    void UpdateControls();
    void OnSourceHeaderClicked(int column);
    void OnListHeaderClicked(int column);
    void OnSourceDoubleClick();
    void OnListDoubleClick();
    // Closes with OK (also command 32771).
    void accept() override;

    // The data a drag of rows from a grid (1354 or 1668) carries.
    QMimeData* DragData(int grid) const;
    static QString DragMimeType();

    CRecordGrid* SourceGrid() const { return m_source; }
    CRecordGrid* ListGrid() const { return m_list; }
    QPushButton* Button(int id) const;
    QComboBox* FilterCombo() const { return m_combo; }
    QLabel* NoListNote() const { return m_noList; }
    CDatabaseLink& SourceLink() { return m_sourceLink; }
    CDatabaseLink& ListLink() { return m_listLink; }
    const QStringList& PrintList() const { return m_printList; }
    const QMap<QString, qint32>& Quantities() const { return m_quantities; }
    bool IsModified() const { return m_modified; }
    bool IsSized(int grid) const { return m_sized[grid == 1668 ? 1 : 0]; }
    QTimer& SizeTimer() { return m_timer; }

    QString m_filterName; // in: the filter to show; out: the filter to apply, empty for none
    int m_keyPos = 0;     // the key field's index among the fields plus one; 0 without a key

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildColumns();
    // The copies of the link's current record, 1 without a field for them;
    // 0 for copies that are no whole count, held for ReportRefusedCopies.
    int CopyCount(CDatabaseLink& link);
    // Names the records whose copies were no whole count, once, after the
    // list took them with none.
    void ReportRefusedCopies();
    QString KeyText(CDatabaseLink& link);
    QVariant KeyValue(CDatabaseLink& link);
    void Append(CDatabaseLink& link, int count);
    bool AddCurrentSource();
    void RequeryList();
    // The print list's keys as one condition: the key field In (...).
    QString ListCondition();
    QString KeyLiteral(const QString& key, int type) const;
    void ResetList();
    void SizeGrid(int grid);
    void FillFromList(const tagRECORDFILTER* filter, bool fromEditor);
    void SetSourceCaption();
    void SetListCaption(const QString& count);
    QString CountText();
    QString LabelPrefix() const;
    QString ComboName() const;
    void RunEditor(bool search);
    void StartDrag(int grid);
    int DropGrid(QObject* watched) const;
    int DragSourceOf(const QMimeData* data) const;
    QString ListKeyText(int row) const;
    bool TakeCopyCount(int row, const QString& text);

    CDatabaseLink& m_labelLink;
    CDatabaseLink m_sourceLink;
    CDatabaseLink m_listLink;
    QStringList m_printList;
    QMap<QString, qint32> m_quantities;
    QStringList m_refusedCopies;
    // The key's value beside its text, so that the print list's condition
    // writes numbers and dates from their values, not from their shown text.
    QHash<QString, QVariant> m_keyValues;
    bool m_modified = false;
    bool m_listAvailable = true;
    int m_dragSource = 0;
    bool m_sized[2] = {false, false};
    QTimer m_timer;

    CRecordGrid* m_source;
    CRecordGrid* m_list;
    QPushButton* m_add;
    QPushButton* m_addAll;
    QPushButton* m_remove;
    QPushButton* m_removeAll;
    QComboBox* m_combo;
    QPushButton* m_save;
    QPushButton* m_delete;
    QPushButton* m_condition;
    QPushButton* m_search;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QLabel* m_noList;
};

// The reminder that the print list was changed and not saved; the check box
// (1462) asks not to show it again, and both OK and Cancel read it.
class CFilterNotSavedDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFilterNotSavedDlg(QWidget* parent = nullptr);
    void done(int result) override;
    QCheckBox* CheckBox() const { return m_check; }

    bool m_dontShowAgain = false;

private:
    QCheckBox* m_check;
};
