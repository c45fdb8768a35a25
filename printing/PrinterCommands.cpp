#include "printing/Printer.h"

#include <QDir>

#include <cerrno>

#include "model/Helpers.h"
#include "platform/Ansi.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"

namespace
{

CPrinter::SettingsPageDialog& SettingsPageHook()
{
    static CPrinter::SettingsPageDialog dialog;
    return dialog;
}

CPrinter::QueuePropertiesDialog& QueuePropertiesHook()
{
    static CPrinter::QueuePropertiesDialog dialog;
    return dialog;
}

} // namespace

void CPrinter::SetSettingsPageDialog(SettingsPageDialog dialog) { SettingsPageHook() = std::move(dialog); }
void CPrinter::SetQueuePropertiesDialog(QueuePropertiesDialog dialog) { QueuePropertiesHook() = std::move(dialog); }

bool CPrinter::SendMaintenanceJob(const QList<QByteArray>& lines)
{
    // The open reports its own failure; a printer choice the operator
    // cancels is not an error to show.
    if (!OpenPrinter())
        return false;
    // While a label job is open its document and its handle stay its own: the
    // command goes through a handle of its own, and a failure of the command
    // does not end the label job.
    std::unique_ptr<Spooler::Printer> own;
    Spooler::Printer* printer = m_handle.get();
    if (m_jobOpen || printer->IsDocOpen()) {
        own = Spooler::Printer::Open(m_printerName);
        if (!own) {
            ShowSystemError(Spooler::LastError());
            return false;
        }
        printer = own.get();
    }
    auto fail = [&] {
        if (own)
            ShowSystemError(Spooler::LastError());
        else
            ReportSystemError(Spooler::LastError());
        return false;
    };
    if (!printer->StartDoc(m_docName, QString(), QStringLiteral("RAW")))
        return fail();
    for (const QByteArray& line : lines) {
        const QByteArray bytes = line + "\r\n";
        qint64 written = 0;
        if (!printer->Write(bytes.constData(), bytes.size(), &written) || written != bytes.size())
            return fail();
    }
    // Ending the document is where the printer takes the job: its failure is told.
    if (!printer->EndDoc())
        return fail();
    return true;
}

bool CPrinter::Calibrate() { return SendMaintenanceJob({"^XA", "~JC", "^XZ"}); }

bool CPrinter::PrintConfiguration() { return SendMaintenanceJob({"^XA", "~WC", "^XZ"}); }

bool CPrinter::PrintTestPage() { return SendMaintenanceJob({"^XA", "~WC", "^XZ"}); }

bool CPrinter::FeedLabel() { return SendMaintenanceJob({"^XA", "^PH", "^XZ"}); }

// The printer's answer is not read.
bool CPrinter::ReturnConfiguration() { return SendMaintenanceJob({"^XA", "^HH", "^XZ"}); }

bool CPrinter::ResetPrinter() { return SendMaintenanceJob({"^XA", "~JR", "^XZ"}); }

bool CPrinter::RestoreFactoryDefaults() { return SendMaintenanceJob({"^XA", "^JUF", "^JUS", "^XZ"}); }

bool CPrinter::SetMediaTracking(bool tracking)
{
    return SendMaintenanceJob({"^XA", tracking ? "^MNY" : "^MNN", "^JUS", "^XZ"});
}

bool CPrinter::SetMediaFeedActions(int flags)
{
    const QByteArray line = QByteArray("^MF") + ((flags & 1) ? 'N' : 'C') + ',' + ((flags & 2) ? 'N' : 'C');
    return SendMaintenanceJob({"^XA", line, "^JUS", "^XZ"});
}

bool CPrinter::SendCommand(const QString& text) { return SendMaintenanceJob({"^XA", ToAnsi(text), "^XZ"}); }

bool CPrinter::SendFile(const QString& path)
{
    // The whole file is read before the printer is asked, so that a file
    // that fails half-way sends nothing. It is opened once, without waiting:
    // a FIFO or a device named as the file is refused, never waited on.
    QByteArray data;
    QString error;
    const FileRead read = ReadRegularFile(path, CCheckedFile::kNoLimit, data, &error);
    if (read != FileRead::Read) {
        if (read != FileRead::NotOpened || error.isEmpty())
            error = read == FileRead::NotRegular ? QStringLiteral("Not a regular file") : qt_error_string(EIO);
        ShowMessage({63455, FormatResString(63455, {QDir::toNativeSeparators(path), error}),
                     MB_OK | MB_ICONWARNING, 63455});
        return false;
    }
    QList<QByteArray> lines = data.split('\n');
    // Text after the last line end is a line; an LF at the very end begins none.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return SendMaintenanceJob(lines);
}

int CPrinter::ShowDriverProperties(QWidget* parent)
{
    if (!m_handle)
        return 0;
    Spooler::QueueInfo info;
    if (!Spooler::QueryQueue(m_printerName, info)) {
        ShowSystemError(Spooler::LastError());
        return -1;
    }
    return QueuePropertiesHook() ? QueuePropertiesHook()(parent, info) : IDCANCEL;
}

bool CPrinter::EditSettings(QWidget* parent)
{
    OpenPrinter();
    QString printerName = m_printerName;
    tagPRINTERSETTINGS settings = m_settings;
    if (!SettingsPageHook() || !SettingsPageHook()(*this, parent, printerName, settings))
        return false;
    m_settings = settings;
    if (printerName.compare(m_printerName, Qt::CaseInsensitive) == 0)
        return true;
    m_printerName = printerName;
    ClosePrinter();
    return OpenPrinter();
}
