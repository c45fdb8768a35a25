#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "printing/PrintRun.h"

class CDataPanel;
class CLabelWarningCtrl;
class CPaneKeys;
class CPrintCtrl;
class CRecordPanel;
class CSignData;
class QTimer;

// The print pane (template 434): the frame's right pane in print mode. It
// puts the label's elements and variables into print mode, holds up to four
// panels stacked from the top, each created only when the label needs it:
//
//   print control (CPrintCtrl)          always
//   label warning (CLabelWarningCtrl)   some element is ingredient text
//   record navigator (CRecordPanel)     some element has a data source and
//                                       the label is linked to a record source
//   data-entry panel (CDataPanel)       some element has a data source
//
// The data-entry panel and the record navigator come from their own issues:
// each installs a maker (SetDataPanelMaker, SetNavigatorMaker); without one
// the pane goes on without that panel. The pane sets the first keyboard
// focus 100 ms after it opens, keeps the busy counter that holds it open
// while a print run is in progress, and asks the frame to leave print mode
// (command 32809) when it may close.
//
// The frame makes the pane (its first initial update, which only clears the
// first-update flag), puts it in place and sends the second initial update,
// on which the pane sets itself up; FitRightPane calls LayoutPanels.
class CPrintView : public QWidget, public CPrintRun::Host
{
    Q_OBJECT
public:
    static constexpr int kFocusDelay = 100;

    // The document names the print jobs; none: the program's open label.
    explicit CPrintView(QWidget* parent = nullptr, const CSignData* document = nullptr);
    ~CPrintView() override;

    void OnInitialUpdate();
    void LayoutPanels();
    void OnTimer();
    // The print control's quantity takes the keys.
    void FocusQuantity();
    void UpdateBusyCount(bool done);
    int GetBusyCount() const { return m_run.GetBusyCount(); }
    // Posts command 32809 to the main window unless a run is in progress.
    void CloseIfIdle();
    void OnRecordChanged(bool show);
    bool PrintLabels(int batch, int quantity, const QString& fileName);
    void RestartPrinting();
    // Ends the print mode of elements and variables (an open job is ended
    // first); the frame calls it before it removes or closes the pane, and
    // the destructor does when nobody did. Only the first call acts.
    void EndPrintMode();
    // A command of accelerator table 316 from any panel: print goes to the
    // print control.
    void SendPrintCommand(int command);

    CPrintRun& GetRun() { return m_run; }
    bool IsFirstUpdate() const { return m_firstUpdate; }
    CPrintCtrl* GetPrintCtrl() const { return m_printCtrl; }
    CLabelWarningCtrl* GetLabelWarning() const { return m_labelWarning; }
    CRecordPanel* GetNavigator() const { return m_navigator; }
    CDataPanel* GetDataPanel() const { return m_dataPanel; }
    QTimer* FocusTimer() const { return m_focusTimer; }

    // The makers of the panels of other issues: each returns a new panel
    // parented to the pane, not yet created; the pane calls its Create.
    using DataPanelMaker = std::function<CDataPanel*(CPrintView* pane)>;
    using NavigatorMaker = std::function<CRecordPanel*(CPrintView* pane)>;
    static void SetDataPanelMaker(DataPanelMaker maker);
    static void SetNavigatorMaker(NavigatorMaker maker);

    // CPrintRun::Host: the print control's fields and the panels.
    QString GetQuantityText() const override;
    void SetQuantityText(const QString& text, const QuantityForm& form = {}) override;
    QuantityForm GetQuantityForm() const override;
    QString GetBatchText() const override;
    bool IsFileOutputChosen() const override;
    bool HasPrintControl() const override { return m_printCtrl != nullptr; }
    void SetPrintButtonText(bool sameCount) override;
    void ShowRowOpen(bool open) override;
    void ShowRowCounter() override;
    void AdvanceDataPanel() override;
    void CommitDataEntry() override;
    void FocusFirstLine() override;
    // After a print command, whatever came of it: over records the search
    // box takes the keys again.
    void FocusAfterCommand();
    void ShowRecord(bool show) override;
    void LoadLines() override;
    bool HasNavigator() const override { return m_navigator != nullptr; }
    void RefreshNavigator() override;
    void ShowNavigatorRecord() override;
    void StartFocusTimer() override;
    void PrintingEnded() override;
    bool MakePendingSearch() override;
    bool HasPendingSearch() const override;
    void ShowSourceState() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Creates a panel; a failed one is deleted and answers false.
    template <typename Panel>
    bool CreatePanel(Panel*& slot, Panel* panel);

    CPrintRun m_run;
    CDataPanel* m_dataPanel = nullptr;
    CRecordPanel* m_navigator = nullptr;
    CPrintCtrl* m_printCtrl = nullptr;
    CLabelWarningCtrl* m_labelWarning = nullptr;
    QTimer* m_focusTimer = nullptr;
    // Where the keys go once a list or a button of the panels is done with.
    std::unique_ptr<CPaneKeys> m_keys;
    bool m_firstUpdate = true;
    bool m_laidOut = false;
};

// Registers the print pane as the frame's right pane 434.
void InstallPrintPane();
