#include "printing/ui/PrintCtrl.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "platform/Spooler.h"
#include "platform/StringTable.h"
#include "printing/PrintRun.h"
#include "printing/Printer.h"
#include "printing/ui/PrintView.h"

namespace
{

constexpr int kMaxCount = 9999;
constexpr int kPrintIcon = 429;
// The entry of the output list that names no printer.
const QString kNoPrinter = QStringLiteral("PRINTER NOT SELECTED");

QStringList CountEntries()
{
    QStringList entries;
    entries.reserve(kMaxCount);
    for (int i = 1; i <= kMaxCount; ++i)
        entries << QString::number(i);
    return entries;
}

// A drop-down combo whose text the run reads: typed numbers count as well.
QComboBox* CountCombo(int id, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    combo->setMaxVisibleItems(12);
    return combo;
}

QPushButton* Button(int id, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

QLabel* Text(int id, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::number(id));
    return label;
}

} // namespace

CPrintCtrl::CPrintCtrl(QWidget* parent) : CPrintPanel(220, parent) { }

bool CPrintCtrl::Create(CPrintView* pane)
{
    AttachPane(pane);
    m_printerName = new QLineEdit(this);
    m_printerName->setObjectName(QStringLiteral("1417"));
    m_printerName->setReadOnly(true);
    m_printerName->setFocusPolicy(Qt::NoFocus);
    m_output = new QComboBox(this);
    m_output->setObjectName(QStringLiteral("1195"));
    m_quantity = CountCombo(1751, this);
    m_batch = CountCombo(1753, this);
    m_batchCaption = Text(1313, tr("Batch:"), this);
    m_reset = Button(32772, tr("Reset"), this);
    m_print = Button(32807, tr("Print"), this);
    m_printAll = Button(1752, QString(), this);
    m_close = Button(32771, QString(), this);
    m_rowCaption = Text(1622, tr("Labels in the open row:"), this);
    m_rowPlaced = Text(1625, QStringLiteral("0"), this);
    m_rowOf = Text(1624, tr("of"), this);
    m_rowAcross = Text(1626, QString(), this);
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setObjectName(QStringLiteral("32771"));
    m_blinkTimer->setInterval(kBlinkInterval);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->addWidget(m_printerName, 0, 0, 1, 3);
    grid->addWidget(Text(0, tr("Output:"), this), 1, 0);
    grid->addWidget(m_output, 1, 1, 1, 2);
    grid->addWidget(Text(1314, tr("Quantity:"), this), 2, 0);
    grid->addWidget(m_quantity, 2, 1);
    grid->addWidget(m_print, 2, 2);
    grid->addWidget(m_batchCaption, 3, 0);
    grid->addWidget(m_batch, 3, 1);
    grid->addWidget(m_reset, 3, 2);
    grid->addWidget(m_printAll, 4, 0, 1, 2);
    grid->addWidget(m_close, 4, 2);
    auto* row = new QHBoxLayout;
    row->addWidget(m_rowCaption);
    row->addWidget(m_rowPlaced);
    row->addWidget(m_rowOf);
    row->addWidget(m_rowAcross);
    row->addStretch();
    grid->addLayout(row, 5, 0, 1, 3);
    setMinimumWidth(300);

    connect(m_print, &QPushButton::clicked, this, &CPrintCtrl::OnPrint);
    connect(m_printAll, &QPushButton::clicked, this, &CPrintCtrl::OnPrintAllRecords);
    connect(m_reset, &QPushButton::clicked, this, &CPrintCtrl::OnReset);
    connect(m_close, &QPushButton::clicked, this, &CPrintCtrl::OnCancel);
    // Only the operator's choice is a batch change, as a list sends it.
    connect(m_batch, &QComboBox::activated, this, &CPrintCtrl::OnBatchChanged);
    connect(m_output, &QComboBox::activated, this, &CPrintCtrl::OnOutputChosen);
    // What the operator types or chooses is read as this session writes
    // numbers, no longer as the record's copies it replaces.
    connect(m_quantity->lineEdit(), &QLineEdit::textEdited, this, [this] { m_quantityForm = {}; });
    connect(m_quantity, &QComboBox::activated, this, [this] { m_quantityForm = {}; });
    connect(m_blinkTimer, &QTimer::timeout, this, &CPrintCtrl::OnTimer);

    OnInitDialog();
    FinishCreate(pane);
    return true;
}

void CPrintCtrl::OnInitDialog()
{
    FillOutputList();

    const QStringList entries = CountEntries();
    m_quantity->addItems(entries);
    m_quantity->setCurrentIndex(0);
    if (g_ElementList.HasIncNumberInput()) {
        m_batch->addItems(entries);
        m_batch->setCurrentIndex(0);
        OnBatchChanged();
    } else {
        m_batchCaption->hide();
        m_batch->hide();
        m_reset->hide();
    }

    const QImage icon = LoadResPicture(kPrintIcon);
    if (!icon.isNull()) {
        m_print->setIcon(QIcon(QPixmap::fromImage(icon)));
        m_printAll->setIcon(QIcon(QPixmap::fromImage(icon)));
    }
    m_close->setText(CloseCaption());

    GetPane()->GetRun().ResetRowCounter();
    m_printAll->setEnabled(g_DatabaseLink.m_mode != -1 && g_ElementList.HasDataSources());
    SetPrintButtonText(true);
    ShowRowCounter();
}

void CPrintCtrl::FillOutputList()
{
    const QStringList installed = CPrinterBase::EnumInstalledPrinters();
    const auto isInstalled = [&installed](const QString& name) {
        return !name.isEmpty() && installed.contains(name, Qt::CaseInsensitive);
    };
    // None chosen yet: the scheduler's default prints what names no printer,
    // as at the program's start.
    if (g_Printer.GetPrinterName().isEmpty()) {
        const QString fallback = Spooler::DefaultPrinter();
        if (isInstalled(fallback))
            g_Printer.SetPrinterName(fallback);
    }
    const QString printer = g_Printer.GetPrinterName();
    m_output->clear();
    // A printer the object holds that is not installed stays named (the print
    // looks for an installed one of its model), as does none.
    if (!isInstalled(printer))
        m_output->addItem(printer.isEmpty() ? kNoPrinter : printer, printer);
    for (const QString& name : installed)
        m_output->addItem(name, name);
    m_output->addItem(QStringLiteral("Printer file"));
    SelectPrinterInUse();
}

void CPrintCtrl::SelectPrinterInUse()
{
    const QString printer = g_Printer.GetPrinterName();
    m_printerName->setText(printer);
    for (int i = 0; i + 1 < m_output->count(); ++i)
        if (m_output->itemData(i).toString().compare(printer, Qt::CaseInsensitive) == 0) {
            m_output->setCurrentIndex(i);
            return;
        }
    m_output->setCurrentIndex(0);
}

void CPrintCtrl::OnOutputChosen(int index)
{
    // "Printer file" and the entry that names no printer choose none.
    if (index < 0 || index + 1 >= m_output->count())
        return;
    const QString chosen = m_output->itemData(index).toString();
    if (chosen.isEmpty() || chosen.compare(g_Printer.GetPrinterName(), Qt::CaseInsensitive) == 0)
        return;
    // An open row is finished on the printer it began on.
    if (g_Printer.IsJobOpen()) {
        SelectPrinterInUse();
        return;
    }
    const int dpi = g_Printer.GetDpiX();
    g_Printer.ConfigurePrinter(chosen, g_Printer.GetSettings());
    // The symbols' modules are counted in the printer's dots.
    if (g_Printer.GetDpiX() != dpi)
        g_ElementList.RebuildBarcodes();
    SelectPrinterInUse();
}

QString CPrintCtrl::CloseCaption() const
{
    return LoadResString(CQuorvane::m_printMode ? 63337 : 63336);
}

bool CPrintCtrl::DestroyWindow()
{
    StopBlinking();
    return CPrintPanel::DestroyWindow();
}

void CPrintCtrl::OnCommand(int command)
{
    if (command == 32807)
        OnPrint();
}

bool CPrintCtrl::OnPrint()
{
    CPrintRun& run = GetPane()->GetRun();
    const bool printed = run.AskOutputFile() && run.PrintRun();
    GetPane()->FocusAfterCommand();
    return printed;
}

void CPrintCtrl::OnPrintAllRecords()
{
    GetPane()->GetRun().PrintAllRecords();
    GetPane()->FocusAfterCommand();
}

void CPrintCtrl::OnBatchChanged()
{
    const int index = m_batch->currentIndex();
    if (index < 0)
        return;
    GetPane()->GetRun().SetBatchQuantity(index + 1, m_batch->itemText(index));
}

void CPrintCtrl::OnReset()
{
    // The quantity field takes the record's copies again, or 1.
    GetPane()->GetRun().RestartWithQuantity();
    if (m_batch->count() > 0) {
        m_batch->setCurrentIndex(0);
        OnBatchChanged();
    }
    // The open row was completed: nothing waits any more.
    ShowRowOpen(false);
    ShowRowCounter();
}

void CPrintCtrl::OnCancel()
{
    if (!g_Printer.IsRowOpen()) {
        GetPane()->CloseIfIdle();
        return;
    }
    GetPane()->GetRun().RestartWithQuantity();
    if (m_batch->count() > 0)
        m_batch->setCurrentIndex(0);
    ShowRowCounter();
    ShowRowOpen(false);
}

void CPrintCtrl::OnTimer()
{
    m_blinkState = !m_blinkState;
    m_close->setText(m_blinkState ? LoadResString(63338) : QString());
}

void CPrintCtrl::StopBlinking()
{
    if (m_blinkRunning)
        m_blinkTimer->stop();
    m_blinkRunning = false;
    m_blinkState = false;
}

void CPrintCtrl::ShowRowOpen(bool open)
{
    if (!open) {
        StopBlinking();
        m_close->setText(CloseCaption());
        return;
    }
    m_close->setText(LoadResString(63338));
    m_blinkState = true;
    m_blinkRunning = true;
    m_blinkTimer->start();
}

void CPrintCtrl::FocusQuantity()
{
    m_quantity->setFocus(Qt::OtherFocusReason);
    if (QLineEdit* edit = m_quantity->lineEdit())
        edit->selectAll();
}

void CPrintCtrl::SetQuantity(int quantity)
{
    SetQuantityText(QString::number(quantity));
}

void CPrintCtrl::SetQuantityText(const QString& text, const CPrintRun::Host::QuantityForm& form)
{
    const int index = m_quantity->findText(text);
    if (index >= 0)
        m_quantity->setCurrentIndex(index);
    m_quantity->setEditText(text);
    m_quantityForm = form;
}

QString CPrintCtrl::GetQuantityText() const
{
    return m_quantity->currentText();
}

QString CPrintCtrl::GetBatchText() const
{
    return m_batch->count() > 0 ? m_batch->currentText() : QStringLiteral("1");
}

bool CPrintCtrl::IsFileOutputChosen() const
{
    // "Printer file" is the last entry.
    return m_output->count() > 1 && m_output->currentIndex() == m_output->count() - 1;
}

void CPrintCtrl::SetPrintButtonText(bool sameCount)
{
    m_printAll->setText(LoadResString(sameCount ? 63438 : 63439));
}

void CPrintCtrl::ShowRowCounter()
{
    const int across = g_Paper.m_current.columns;
    const bool shown = across > 1;
    for (QLabel* label : { m_rowCaption, m_rowPlaced, m_rowOf, m_rowAcross })
        label->setVisible(shown);
    m_rowAcross->setText(QString::number(across));
    UpdateRowCounter(0, 0);
}

void CPrintCtrl::UpdateRowCounter(int batch, int quantity)
{
    if (g_Paper.m_current.columns <= 1 || !GetPane())
        return;
    CPrintRun& run = GetPane()->GetRun();
    run.UpdateRowCounter(batch, quantity);
    m_rowPlaced->setText(QString::number(run.GetPlaced()));
}

void CPrintCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OnCancel();
        return;
    }
    CPrintPanel::keyPressEvent(event);
}
