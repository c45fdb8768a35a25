#include "printing/ui/PrinterSelect.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "platform/Spooler.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "printing/ui/PrinterPage.h"

CPrinterSelect::CPrinterSelect(QWidget* parent)
    : QDialog(parent), m_list(new QListWidget(this)), m_notice(new QLabel(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Select Printer"));
    m_list->setObjectName(QStringLiteral("printerList"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->viewport()->installEventFilter(this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_notice->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_notice);
    layout->addWidget(m_list);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    OnInitDialog();
}

void CPrinterSelect::OnInitDialog()
{
    Spooler::SetLastError(0);
    for (const QString& name : CPrinterBase::EnumInstalledPrinters())
        m_list->addItem(name);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    if (m_list->count() > 0)
        return;
    // An empty list alone does not tell the operator why nothing can be
    // chosen, nor that printing to a file needs a queue as well. A scheduler
    // that does not answer may well hold queues: that is said, and what
    // brings them back, not that none is set up.
    QString text;
    if (Spooler::SchedulerDidNotAnswer()) {
        text = FormatResString(65313, { Spooler::SchedulerAddress() });
    } else {
        text = LoadResString(65311);
        if (const int error = Spooler::LastError(); error != 0)
            text += QStringLiteral("\n\n") + FormatResString(65312, { Spooler::ErrorText(error) });
    }
    m_notice->setText(text);
    // Wide enough that the command stands on few lines.
    m_notice->setMinimumWidth(420);
    m_notice->show();
}

bool CPrinterSelect::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A click below the rows leaves no printer chosen.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!m_list->itemAt(mouse->position().toPoint()))
                m_list->clearSelection();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            OnClickList();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Only a click decides: a selection moved with the keyboard alone does not.
void CPrinterSelect::OnClickList()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    QPushButton* ok = m_buttons->button(QDialogButtonBox::Ok);
    if (selected.isEmpty()) {
        ok->setEnabled(false);
        return;
    }
    m_printerName = selected.first()->text();
    ok->setEnabled(true);
}

void InstallPrinterDialogs()
{
    InstallPrinterSettingsDialogs();
    // A print run asks for a printer when the label names none: no progress
    // window of the run opens over the choice while it waits.
    CPrinterBase::SetSelectDriverDialog([](QWidget* parent, QString& chosen) {
        const CPromptScope prompt;
        CPrinterSelect dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.m_printerName;
        return true;
    });
    CPrinterBase::SetOutputFileDialog([](QString& path) {
        QFileDialog dialog(nullptr, LoadResString(63074), LoadResString(63072));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(LoadResString(63071));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        // The filter text holds "description|pattern" pairs.
        const QStringList parts = LoadResString(63073).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        QStringList filters;
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        dialog.setNameFilters(filters);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = dialog.selectedFiles().first();
        return true;
    });
}
