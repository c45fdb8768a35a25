#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CAtomicFile;
class CSyncBatch;
class QFile;

// The print spooler: installed printers are the destinations of the CUPS
// scheduler (the one that CUPS_SERVER or the client configuration names); a
// raw job is a CUPS job of format raw that carries the written bytes
// unchanged; a job to a file is a plain file.
//
// Errors are numbered like the system's: a CUPS status code (0x400 and up), an
// errno value for files, or ECONNREFUSED when no scheduler answers. The last
// one is kept per thread together with the text the scheduler gave for it.
namespace Spooler {

// Names of the installed printers in the scheduler's order; empty when none
// are installed or the scheduler cannot be reached (SpoolerLastError tells).
QStringList EnumPrinters();

// The queue that prints what names no queue of its own: the scheduler's
// default (or the one LPDEST or PRINTER names) when it is installed, else the
// only queue there is; empty when there is neither.
QString DefaultPrinter();

// Where this thread asks the scheduler: its socket file, or its host and
// port; empty without libcups.
QString SchedulerAddress();
// Whether the last error is that no scheduler answered there at all, as
// against one that answered with an error.
bool SchedulerDidNotAnswer();

int LastError();
// The text for an error number: the scheduler's own text when it is the last
// error, else the standard text for the number; empty when there is none.
QString ErrorText(int code);
void SetLastError(int code, const QString& text = QString());

// How long ending a document waits for the printer to take the job before it
// gives up, cancels the job and reports the printer's state (milliseconds).
void SetDeliveryTimeout(int milliseconds);
int DeliveryTimeout();

// Ending a document hands it to the scheduler and follows the job until the
// printer has taken it, which lasts as long as the printer takes. On the
// application's thread that exchange runs on a thread of its own while the
// application goes on handling its events: windows stay painted and timers
// run. Input waits until the exchange is over, unless a WaitControl lets it
// through.
//
// A WaitControl lets the operator stop such waits. While one lives it is the
// current one of its thread: Cancel (from that thread) ends the wait under way
// at once and every later one under it, each cancelling the job it waits for
// and failing with ECANCELED. Once its holder shows the window whose Cancel
// that is, and keeps the rest of the program from input, it lets input through.
class WaitControl
{
public:
    WaitControl();
    ~WaitControl();
    WaitControl(const WaitControl&) = delete;
    WaitControl& operator=(const WaitControl&) = delete;

    void Cancel();
    bool IsCancelled() const;
    void LetInputThrough(bool through) { m_inputThrough = through; }
    bool LetsInputThrough() const { return m_inputThrough; }

    struct State;

private:
    friend class Printer;
    std::shared_ptr<State> m_state;
    WaitControl* m_previous;
    bool m_inputThrough = false;
};

// What the queue itself says of the printer; 0 for a value it does not report.
struct DriverInfo {
    int resolution = 0;  // dots per inch
    int maxXExtent = 0;  // dots
    int maxYExtent = 0;  // dots
};

// What the scheduler says of a queue, for showing to the operator.
struct QueueInfo {
    QString name;
    QString deviceUri; // as the scheduler gives it, without a password
    QString makeAndModel;
    QString description;
    QString location;
    int state = 0; // 3 idle, 4 processing, 5 stopped
    QString stateMessage;
    QStringList stateReasons;
    bool acceptingJobs = false;
    // The queue's default job options ("copies-default" ...), name and value, by name.
    QList<QPair<QString, QString>> options;
};
// Asks the scheduler about the queue; false (and LastError set) when it cannot.
bool QueryQueue(const QString& name, QueueInfo& info);

// An open printer: the counterpart of a spooler handle.
class Printer {
public:
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Opens the installed printer of that name; none (and LastError set) when
    // the scheduler does not know it or cannot be reached.
    static std::unique_ptr<Printer> Open(const QString& name);

    const QString& Name() const { return m_name; }
    const DriverInfo& Info() const { return m_info; }

    // Starts a raw document. With an output file the bytes go to that file,
    // which replaces an older one only when the document ends well (a device
    // or a pipe is written in place, each write at once). Without one a job
    // is created on the queue with the first bytes handed on, and the
    // document's bytes are streamed to the scheduler as they are written.
    // With a sync batch, the file is completed without a sync of its own and
    // the batch brings it to the disk (CSyncBatch::Sync).
    bool StartDoc(const QString& documentName, const QString& outputFile, const QString& dataType,
        CSyncBatch* syncBatch = nullptr);
    // Takes the bytes of the open document; the count taken goes to written.
    // Bytes for a file or a queue are gathered and handed on in large blocks.
    bool Write(const char* data, qint64 size, qint64* written);
    // Hands on the bytes gathered so far: to the file, or to the scheduler.
    bool Flush();
    // Ends the open document: the file is completed, or the job is handed to
    // the scheduler and followed until the printer has taken its bytes (an
    // empty document makes no job). A document that failed is cancelled: its
    // job never prints, its file never replaces the old one. Closing the
    // printer with a document open does the same, and so does CancelDoc.
    bool EndDoc();
    void CancelDoc();
    bool IsDocOpen() const { return m_docOpen; }

    // The size of the blocks in which gathered bytes are handed on.
    static constexpr qint64 kBlockSize = 64 * 1024;

private:
    explicit Printer(const QString& name);
    // The scheduler's part of EndDoc: the last bytes, the end of the
    // document, and the wait for the printer.
    bool HandOver(const std::shared_ptr<WaitControl::State>& control);
    bool WaitForPrinter(const std::shared_ptr<WaitControl::State>& control);
    // Creates the job of the document on the queue and starts its data.
    bool OpenStream();
    // Keeps the error as the document's and cancels the document.
    bool Fail();
    void Abort();

    struct Stream;

    QString m_name;
    DriverInfo m_info;
    bool m_docOpen = false;
    bool m_failed = false;
    int m_failCode = 0;
    QString m_failText;
    QString m_documentName;
    // Gathered bytes; the vector keeps its block's capacity between flushes.
    std::vector<char> m_buffer;
    bool m_inPlace = false; // a device or pipe: written at once
    std::unique_ptr<QFile> m_file; // a device or pipe
    std::unique_ptr<CAtomicFile> m_atomic; // a file, replaced when complete
    std::unique_ptr<Stream> m_stream;
};

}
