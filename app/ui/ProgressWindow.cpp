#include "app/ui/ProgressWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "app/MainFrame.h"

CProgressDlgWindow::CProgressDlgWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setModal(false);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("1049"));
    // The status names files and what the work is at, as they stand.
    m_status->setTextFormat(Qt::PlainText);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("1003"));
    m_bar->setTextVisible(false);
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("1006"));
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed room for the texts: nothing waits for a layout pass while the work runs.
    m_percent->setFixedWidth(m_percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 8);
    m_status->setMinimumWidth(320);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_status, 0, 0, 1, 2);
    layout->addWidget(m_bar, 1, 0);
    layout->addWidget(m_percent, 1, 1);
}

void CProgressDlgWindow::AddCancel(std::function<void()> onCancel)
{
    m_onCancel = std::move(onCancel);
    if (m_cancel)
        return;
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &CProgressDlgWindow::OnCancel);
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(m_cancel, 2, 1);
}

void CProgressDlgWindow::OnCancel()
{
    if (!m_onCancel || !m_cancel->isEnabled())
        return;
    // The operation stops at its next step; a second press has nothing more to stop.
    m_cancel->setEnabled(false);
    m_onCancel();
}

void CProgressDlgWindow::reject()
{
    if (m_cancel)
        OnCancel();
}

void CProgressDlgWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

QWidget* MainWindowWidget()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<CMainFrame*>(w))
            return w;
    return nullptr;
}

QWidget* PromptParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* main = MainWindowWidget())
        return main;
    return QApplication::activeWindow();
}

CProgressWindowImpl::CProgressWindowImpl(QWidget* parent, const QString& caption)
{
    QWidget* owner = parent ? parent->window() : MainWindowWidget();
    if (owner && owner->isEnabled()) {
        owner->setEnabled(false);
        m_ownerDisabled = true;
    }
    m_owner = owner;
    m_window = new CProgressDlgWindow(parent ? parent : owner);
    // A window of its own stays enabled inside its disabled owner.
    m_window->setEnabled(true);
    m_window->setWindowTitle(caption);
}

void CProgressWindowImpl::ShowNow()
{
    if (m_shown || !m_window)
        return;
    m_shown = true;
    m_window->show();
    m_window->repaint();
}

CProgressWindowImpl::~CProgressWindowImpl()
{
    if (m_ownerDisabled && m_owner)
        m_owner->setEnabled(true);
    m_ownerDisabled = false;
    delete m_window.data();
}

void CProgressWindowImpl::SetBarRange(int lower, int upper)
{
    ShowNow();
    if (m_window)
        m_window->Bar()->setRange(qint16(lower), qint16(upper));
}

// The bar is moved to positions only: the dialog does the stepping.
void CProgressWindowImpl::SetBarStep(int) {}

void CProgressWindowImpl::SetBarPos(int pos)
{
    ShowNow();
    if (!m_window)
        return;
    QProgressBar* bar = m_window->Bar();
    bar->setValue(std::clamp(pos, bar->minimum(), std::max(bar->minimum(), bar->maximum())));
    if (bar->isVisible())
        bar->repaint();
}

QString CProgressWindowImpl::PercentText() const
{
    return m_window ? m_window->PercentLabel()->text() : QString();
}

void CProgressWindowImpl::SetPercentText(const QString& text)
{
    ShowNow();
    if (!m_window)
        return;
    m_window->PercentLabel()->setText(text);
    if (m_window->PercentLabel()->isVisible())
        m_window->PercentLabel()->repaint();
}

void CProgressWindowImpl::SetStatusText(const QString& text)
{
    ShowNow();
    if (!m_window)
        return;
    m_window->StatusLabel()->setText(text);
    if (m_window->StatusLabel()->isVisible())
        m_window->StatusLabel()->repaint();
}

void CProgressWindowImpl::EnableCancel(std::function<void()> onCancel)
{
    if (!m_window)
        return;
    // Modal, so that the operation's event handling lets through nothing but
    // Cancel, and no close of the program's window while it runs. Modality
    // takes effect when the window is shown: one made with Cancel is modal
    // from its first showing; one already shown is shown again.
    if (!m_shown) {
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->AddCancel(std::move(onCancel));
        return;
    }
    m_window->hide();
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->AddCancel(std::move(onCancel));
    m_window->show();
    m_window->repaint();
}

void CProgressWindowImpl::SetOnScreen(bool onScreen)
{
    if (!m_window || !m_shown)
        return;
    if (!onScreen) {
        m_window->hide();
        return;
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->repaint();
}

void InstallProgressWindow()
{
    SetProgressWindowFactory([](QWidget* parent, const QString& caption) -> std::unique_ptr<CProgressWindow> {
        return std::make_unique<CProgressWindowImpl>(parent, caption);
    });
}
