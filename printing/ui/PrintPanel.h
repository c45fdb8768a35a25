#pragma once

#include <QKeySequence>
#include <QRect>
#include <QWidget>

#include <vector>

class CPrintView;

// One key of accelerator table 316, which every panel of the print pane
// loads: the key and the command it sends.
struct tagPANELACCEL {
    QKeySequence key;
    int command;
};
// Table 316: Ctrl+P prints the current label (32807).
const std::vector<tagPANELACCEL>& PrintPaneAccelerators();
// The tool tip of a control: the numbered string of the control's id from
// after its first line break, at most 80 characters; empty when the string
// has no line break.
QString PanelToolTip(int controlId);

// A modeless panel of the print pane (template number as its object name
// "panel<number>", each control's object name its own number). The pane
// creates it, reads the rectangle it was created with for the layout and
// places it with SetPlacement.
//
// The pane takes the keys of accelerator table 316 for the whole window; a
// command of the table given to a panel goes to OnCommand, which sends print
// (32807) to the pane's print control. F1 asks for help 98378.
class CPrintPanel : public QWidget
{
    Q_OBJECT
public:
    CPrintPanel(int templateId, QWidget* parent);

    int GetTemplateId() const { return m_templateId; }
    // Builds the panel's controls as a child of the pane; false when it
    // cannot (the pane then stops setting itself up).
    virtual bool Create(CPrintView* pane) = 0;
    bool IsCreated() const { return m_created; }
    // The rectangle the panel was created with.
    const QRect& GetCreatedRect() const { return m_rect; }
    // Moves the panel to a rectangle of the pane.
    virtual void SetPlacement(const QRect& rect);
    // Stops what the panel runs (timers) and clears the created flag.
    virtual bool DestroyWindow();
    // A command of table 316.
    virtual void OnCommand(int command);

    CPrintView* GetPane() const { return m_pane; }

protected:
    // The beginning of Create: the pane the panel works for.
    void AttachPane(CPrintView* pane) { m_pane = pane; }
    // The end of Create: the panel's size as laid out becomes its rectangle,
    // the tool tips are switched on.
    void FinishCreate(CPrintView* pane);
    void keyPressEvent(QKeyEvent* event) override;

    bool m_created = false;
    QRect m_rect;

private:
    int m_templateId;
    CPrintView* m_pane = nullptr;
};

// The data-entry panel (template 148) as the pane and the print run use it:
// the lowest panel, created when some element has a data source. The panel
// of the data-entry issue derives from this and is installed with
// CPrintView::SetDataPanelMaker. Its SetPlacement gets the rectangle down to
// the pane's bottom and adjusts its scroll bars.
class CDataPanel : public CPrintPanel
{
    Q_OBJECT
public:
    using CPrintPanel::CPrintPanel;
    // The lines of the label's keyed and record values; after print mode began.
    virtual void LoadLines() = 0;
    // After every label, also a failed one.
    virtual void AdvanceLabel() = 0;
    // After every run and as the pane's first focus of a label without a
    // record navigator: the first line that takes keys gets them; false when
    // no line can.
    virtual bool FocusFirstLine() = 0;
    // The current record's values into the data graph, and with show into
    // the lines; texts over 254 characters of text fields set the long-field
    // warning of g_DatabaseLink, which the all-records run hands to WarnTextDriver.
    virtual void ShowRecord(bool show) = 0;
    // Before a run: refreshes still pending from the last keystrokes are
    // done, so that what was typed is what prints.
    virtual void CommitTyping() { }
    // The room its lines take, which the pane makes its width from.
    virtual QSize ContentExtent() const { return GetCreatedRect().size(); }
};

// The record navigator (template 227), created under the label warning when
// the label is linked to a record source and some element has a data source.
// The panel of the record-navigator issue derives from this and is installed
// with CPrintView::SetNavigatorMaker; its Create opens the recordset.
class CRecordPanel : public CPrintPanel
{
    Q_OBJECT
public:
    using CPrintPanel::CPrintPanel;
    // After printing is restarted.
    virtual void Refresh() = 0;
    // After an all-records run: the record it ended on.
    virtual void ShowRecordNumber() = 0;
    virtual void ShowFieldValue() = 0;
    // The pane's first focus, and the focus after every print: the search
    // box, its text selected.
    virtual void FocusValueEdit() = 0;
    // The last print run in progress has ended: what waited for it goes on.
    virtual void OnPrintingEnded() { }
    // Before a print: a search typed and not made yet is made now; false
    // when it found no record.
    virtual bool MakePendingSearch() { return true; }
    // A search typed that has not been made yet.
    virtual bool HasPendingSearch() const { return false; }
    // The source was read again, or found stale, outside a refresh: the
    // records shown are the new reading's, or none when it is stale.
    virtual void ShowSourceState() { }
};
