#include "printing/ui/PrintView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

#include <algorithm>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "design/ElementView.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "platform/PictureWork.h"
#include "printing/ui/LabelWarningCtrl.h"
#include "printing/ui/PaneKeys.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintPanel.h"

namespace
{

constexpr int kPrintViewHelpContext = 98378;

CPrintView::DataPanelMaker& DataPanelHook()
{
    static CPrintView::DataPanelMaker maker;
    return maker;
}

CPrintView::NavigatorMaker& NavigatorHook()
{
    static CPrintView::NavigatorMaker maker;
    return maker;
}

} // namespace

void CPrintView::SetDataPanelMaker(DataPanelMaker maker)
{
    DataPanelHook() = std::move(maker);
}

void CPrintView::SetNavigatorMaker(NavigatorMaker maker)
{
    NavigatorHook() = std::move(maker);
}

CPrintView::CPrintView(QWidget* parent, const CSignData* document)
    : QWidget(parent), m_run(document ? document : theApp.m_document, this)
{
    setObjectName(QStringLiteral("pane434"));
    setMinimumWidth(320);
    m_focusTimer = new QTimer(this);
    m_focusTimer->setObjectName(QStringLiteral("0"));
    m_focusTimer->setSingleShot(true);
    m_focusTimer->setInterval(kFocusDelay);
    connect(m_focusTimer, &QTimer::timeout, this, &CPrintView::OnTimer);
    // The panels' keys work wherever the focus is in the window while the
    // pane shows: the operator who entered print mode from the canvas
    // prints with the same key at once.
    for (const tagPANELACCEL& accel : PrintPaneAccelerators()) {
        auto* shortcut = new QShortcut(accel.key, this);
        shortcut->setContext(Qt::WindowShortcut);
        const int command = accel.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { SendPrintCommand(command); });
    }
}

CPrintView::~CPrintView()
{
    m_focusTimer->stop();
    // Whatever state the frame is in: the counters are written back here.
    EndPrintMode();
    if (m_dataPanel)
        m_dataPanel->DestroyWindow();
    if (m_navigator)
        m_navigator->DestroyWindow();
    if (m_labelWarning)
        m_labelWarning->DestroyWindow();
    if (m_printCtrl)
        m_printCtrl->DestroyWindow();
}

template <typename Panel>
bool CPrintView::CreatePanel(Panel*& slot, Panel* panel)
{
    if (!panel)
        return false;
    if (!panel->Create(this)) {
        delete panel;
        return false;
    }
    slot = panel;
    panel->show();
    return true;
}

void CPrintView::OnInitialUpdate()
{
    // The frame's creation of the view brings the first call; the pane sets
    // itself up on the second, once it is in place.
    if (m_firstUpdate) {
        m_firstUpdate = false;
        return;
    }
    if (m_printCtrl)
        return;

    const bool linked = g_DatabaseLink.m_mode != -1;
    // The source may have been fixed since the label was opened.
    if (linked)
        g_DatabaseLink.RereadChangedSource();
    if (g_ElementList.HasDataSources()) {
        if (DataPanelHook() && !CreatePanel(m_dataPanel, DataPanelHook()(this)))
            return;
        if (linked && NavigatorHook() && !CreatePanel(m_navigator, NavigatorHook()(this)))
            return;
        if (linked && g_DatabaseLink.HasRecordset())
            m_run.SetRecordCountAtStart(g_DatabaseLink.GetRecordCount());
    }
    if (!CreatePanel(m_printCtrl, new CPrintCtrl(this)))
        return;
    if (g_ElementList.HasIngredientText() && !CreatePanel(m_labelWarning, new CLabelWarningCtrl(this)))
        return;
    m_keys = std::make_unique<CPaneKeys>(this);
    m_keys->WatchPanels();

    m_laidOut = true;
    LayoutPanels();
    // The pictures the label takes for its first values are read within one
    // allowance and named in one message.
    const CPictureWork pictures(&CImage::ReportUnreadablePictures);
    m_run.EnterPrintMode();
    LoadLines();
    m_run.TakeRecordQuantity();
    StartFocusTimer();
}

void CPrintView::LayoutPanels()
{
    if (!m_laidOut || !m_printCtrl)
        return;
    const QRect control = m_printCtrl->GetCreatedRect();
    m_printCtrl->SetPlacement(QRect(0, 0, control.width(), control.height()));
    int y = control.height() + 1;
    // The pane is as wide as its widest panel, the data-entry lines with the
    // scroll bar they may need included, so that no field is cut off.
    int right = control.width();
    for (CPrintPanel* panel : { static_cast<CPrintPanel*>(m_labelWarning), static_cast<CPrintPanel*>(m_navigator) })
        if (panel)
            right = std::max(right, panel->GetCreatedRect().width());
    if (m_dataPanel)
        right
            = std::max(right, m_dataPanel->ContentExtent().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    for (CPrintPanel* panel : { static_cast<CPrintPanel*>(m_labelWarning), static_cast<CPrintPanel*>(m_navigator) }) {
        if (!panel)
            continue;
        const int height = panel->GetCreatedRect().height();
        panel->SetPlacement(QRect(0, y, right, height));
        y += height + 1;
    }
    setMinimumWidth(right);
    if (m_dataPanel)
        m_dataPanel->SetPlacement(QRect(0, y, std::max(width(), right), std::max(height() - y, 0)));
}

void CPrintView::OnTimer()
{
    m_focusTimer->stop();
    if (m_navigator)
        m_navigator->FocusValueEdit();
    else if (!m_dataPanel || !m_dataPanel->FocusFirstLine())
        FocusQuantity();
}

void CPrintView::FocusQuantity()
{
    // A label with no value to type prints again from the quantity.
    if (m_printCtrl)
        m_printCtrl->FocusQuantity();
}

void CPrintView::UpdateBusyCount(bool done)
{
    m_run.UpdateBusyCount(done);
}

void CPrintView::CloseIfIdle()
{
    if (m_run.GetBusyCount() > 0)
        return;
    // Posted: the frame removes this pane, which must not happen inside its
    // own handler.
    QMetaObject::invokeMethod(this, [] { SendMainWindowCommand(32809); }, Qt::QueuedConnection);
}

void CPrintView::OnRecordChanged(bool show)
{
    m_run.OnRecordChanged(show);
}

bool CPrintView::PrintLabels(int batch, int quantity, const QString& fileName)
{
    return m_run.PrintLabels(batch, quantity, fileName);
}

void CPrintView::RestartPrinting()
{
    m_run.RestartPrinting();
}

void CPrintView::EndPrintMode()
{
    m_run.LeavePrintMode();
}

void CPrintView::SendPrintCommand(int command)
{
    if (m_printCtrl)
        m_printCtrl->OnCommand(command);
}

QString CPrintView::GetQuantityText() const
{
    return m_printCtrl ? m_printCtrl->GetQuantityText() : Host::GetQuantityText();
}

void CPrintView::SetQuantityText(const QString& text, const QuantityForm& form)
{
    if (m_printCtrl)
        m_printCtrl->SetQuantityText(text, form);
}

CPrintRun::Host::QuantityForm CPrintView::GetQuantityForm() const
{
    return m_printCtrl ? m_printCtrl->GetQuantityForm() : Host::GetQuantityForm();
}

QString CPrintView::GetBatchText() const
{
    return m_printCtrl ? m_printCtrl->GetBatchText() : Host::GetBatchText();
}

bool CPrintView::IsFileOutputChosen() const
{
    return m_printCtrl && m_printCtrl->IsFileOutputChosen();
}

void CPrintView::SetPrintButtonText(bool sameCount)
{
    if (m_printCtrl)
        m_printCtrl->SetPrintButtonText(sameCount);
}

void CPrintView::ShowRowOpen(bool open)
{
    if (m_printCtrl)
        m_printCtrl->ShowRowOpen(open);
}

void CPrintView::ShowRowCounter()
{
    if (m_printCtrl)
        m_printCtrl->ShowRowCounter();
}

void CPrintView::AdvanceDataPanel()
{
    if (m_dataPanel)
        m_dataPanel->AdvanceLabel();
}

void CPrintView::CommitDataEntry()
{
    if (m_dataPanel)
        m_dataPanel->CommitTyping();
}

void CPrintView::FocusFirstLine()
{
    // A print that came before the pane's first focus has placed the keys:
    // the first focus, late, would take them away from where the print left
    // them, and the operator's next keys with them.
    m_focusTimer->stop();
    // Over records the next keys are the next record's code, as when the pane
    // opened: in a typed line a scanned code would become that line's value
    // and print the last record again.
    if (m_navigator)
        m_navigator->FocusValueEdit();
    else if (!m_dataPanel || !m_dataPanel->FocusFirstLine())
        FocusQuantity();
}

void CPrintView::FocusAfterCommand()
{
    // A print over records that stopped before its labels (a question said
    // No, a save dialog cancelled, a refused quantity) leaves the keys in
    // the search box all the same; without records they stay where they were.
    if (m_navigator)
        FocusFirstLine();
}

void CPrintView::ShowRecord(bool show)
{
    if (m_dataPanel)
        m_dataPanel->ShowRecord(show);
}

void CPrintView::LoadLines()
{
    if (m_dataPanel)
        m_dataPanel->LoadLines();
}

void CPrintView::RefreshNavigator()
{
    if (m_navigator)
        m_navigator->Refresh();
}

void CPrintView::ShowNavigatorRecord()
{
    if (!m_navigator)
        return;
    m_navigator->ShowRecordNumber();
    m_navigator->ShowFieldValue();
}

void CPrintView::StartFocusTimer()
{
    m_focusTimer->start();
}

bool CPrintView::MakePendingSearch()
{
    return !m_navigator || m_navigator->MakePendingSearch();
}

bool CPrintView::HasPendingSearch() const
{
    return m_navigator && m_navigator->HasPendingSearch();
}

void CPrintView::ShowSourceState()
{
    if (m_navigator)
        m_navigator->ShowSourceState();
}

void CPrintView::PrintingEnded()
{
    if (m_navigator)
        m_navigator->OnPrintingEnded();
}

void CPrintView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPanels();
}

void CPrintView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        CQuorvane::WinHelp(kPrintViewHelpContext);
        return;
    }
    // Enter in a field of the pane (one that does not take it for a new
    // line) prints, as the Print button does; a button keeps Enter its own.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && !qobject_cast<QAbstractButton*>(QApplication::focusWidget())
        && m_printCtrl) {
        SendPrintCommand(32807);
        return;
    }
    QWidget::keyPressEvent(event);
}

void InstallPrintPane()
{
    RegisterRightPane(434, [](QWidget* parent) {
        auto* view = new CPrintView(parent);
        view->OnInitialUpdate();
        return view;
    });
}
