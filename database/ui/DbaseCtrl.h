#pragma once

#include <QComboBox>
#include <QRect>
#include <QString>

#include <functional>

#include "printing/ui/PrintPanel.h"

class CDataCtrl;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The search text box of the navigator: an editable combo whose list is
// filled just before it drops down.
class CRecordCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> m_beforePopup;
    void showPopup() override;
};

// The record navigator (template 227) of the print pane: first, previous,
// next and last record, a record number to jump to, a search field with an
// incremental search, a saved filter or the print-list dialog, one label per
// record, and for the element store new, save and delete of records. Every
// change of the current record goes to the pane (CPrintView::OnRecordChanged).
// The pane makes it when the label is linked to a record source and some
// element has a data source; Create opens the link's default recordset and
// DestroyWindow closes it.
class CDbaseCtrl : public CRecordPanel
{
    Q_OBJECT
public:
    static constexpr int kSearchDelay = 750;
    static constexpr int kRecordWindow = 50;
    static constexpr int kBalloonWidth = 400;

    explicit CDbaseCtrl(QWidget* parent);
    ~CDbaseCtrl() override;

    bool Create(CPrintView* pane) override;
    void OnInitDialog();
    void Refresh() override;
    void ShowRecordNumber() override;
    void ShowRecordCount();
    void ShowFieldValue() override;
    void UpdateButtons();
    void SetPlacement(const QRect& rect) override;
    void FocusValueEdit() override;
    void OnPrintingEnded() override;
    bool MakePendingSearch() override;
    bool HasPendingSearch() const override { return m_searchRunning; }
    void ShowSourceState() override;
    bool DestroyWindow() override;

    // Commands.
    void OnFirst();
    void OnPrevious();
    void OnNext();
    void OnLast();
    void OnRecordNumberEdited();
    void OnSearchFieldChanged(int index);
    void OnSearchTextEdited();
    void OnSearch();
    void OnRecordListDropDown();
    void OnRecordChosen(int index);
    void OnFilterChanged(int index);
    void OnPrintList();
    void OnPrintAll();
    void OnNewRecord();
    void OnSaveRecord();
    void OnDeleteRecord();
    void OnCancel();

    bool IsNewRecordPending() const { return m_newPending; }
    bool IsSearchTimerRunning() const { return m_searchRunning; }
    // A search came due while a print run was in progress: it is made once
    // the run is over.
    bool IsSearchWaiting() const { return m_searchWaits; }
    const QString& GetSearchField() const { return m_searchField; }
    QTimer* SearchTimer() const { return m_searchTimer; }
    const QRect& GetPlacement() const { return m_placement; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    // The search for what was typed; false when it found no record.
    bool Search();
    // After a move that succeeded.
    void AfterMove();
    void SetFilterCaption(bool filterOn);
    void FillFilterList();
    // The notice that the source's file changed and does not read, shown
    // while it is so; the panel's height follows.
    void ShowSourceNotice();
    // The key field as the search field, selected in its list.
    void SelectKeyField();
    // The filter of the print-list dialog or of 1348 applied, or none.
    void ApplyChosenFilter(const QString& name);
    // Save into the store: the new record and overwrite decisions, then the write.
    bool SaveRecord();
    bool WriteRecord(bool added);
    CDataCtrl* DataCtrl() const;

    QRect m_placement;
    QString m_searchField;
    bool m_newPending = false;
    bool m_searchRunning = false;
    bool m_searchWaits = false;
    bool m_filtersListed = false;

    QPushButton* m_first = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
    QLineEdit* m_number = nullptr;
    QLabel* m_count = nullptr;
    QComboBox* m_fieldList = nullptr;
    CRecordCombo* m_searchBox = nullptr;
    QComboBox* m_filterList = nullptr;
    QPushButton* m_printList = nullptr;
    QPushButton* m_printAll = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_hidden = nullptr;
    QLabel* m_balloon = nullptr;
    QLabel* m_sourceNotice = nullptr;
    QTimer* m_searchTimer = nullptr;
};

// The text of the balloon tip of control 1226: the title in bold over the
// text, at most that many pixels wide.
QString BalloonTipHtml(const QString& title, const QString& text, const QFont& font, int maxWidth);

// Installs CDbaseCtrl as the print pane's record navigator.
void InstallRecordNavigator();
