#include "platform/Spooler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/CupsLibrary.h"
#include "platform/LocalPath.h"

namespace Spooler {

namespace {

thread_local int t_lastError = 0;
thread_local QString t_lastText;
// The error of a connection to the scheduler that nothing answered: a number
// of its own, which no answer of a scheduler and no file gives.
constexpr int kNoAnswer = ECONNREFUSED;
// Read by the thread that follows a job.
std::atomic<int> g_deliveryTimeout = 20000;
thread_local WaitControl* t_control = nullptr;
// Above 0 while this thread handles events during an exchange: a wait begun
// from one of those events blocks instead of nesting another.
thread_local int t_asideDepth = 0;

// The functions of libcups. Every exchange with the scheduler begins with a
// Connection, which fails when they cannot be found: everything below that
// calls them runs only after one was made.
const CupsFunctions& Cups()
{
    return *CupsLibrary().Functions();
}

void SetCupsError()
{
    const int code = int(Cups().cupsLastError());
    SetLastError(
        code >= 0x400 ? code : int(IPP_STATUS_ERROR_INTERNAL), QString::fromUtf8(Cups().cupsLastErrorString()));
}

// One connection to the scheduler per operation, with bounded waits, so that a
// scheduler that does not answer never holds the program.
struct Connection {
    http_t* http = nullptr;
    Connection()
    {
        QString missing;
        if (!CupsLibrary().Functions(&missing)) {
            SetLastError(int(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE),
                QStringLiteral("The print spooler cannot be reached (%1).").arg(missing));
            return;
        }
        http = Cups().httpConnect2(
            Cups().cupsServer(), Cups().ippPort(), nullptr, AF_UNSPEC, Cups().cupsEncryption(), 1, 5000, nullptr);
        if (!http) {
            // Neither errno (that of closing the failed connection) nor the
            // library's own text tells why; where it was asked does.
            SetLastError(
                kNoAnswer, QStringLiteral("The print scheduler does not answer at %1.").arg(SchedulerAddress()));
        } else {
            Cups().httpSetTimeout(http, 15.0, nullptr, nullptr);
        }
    }
    ~Connection()
    {
        if (http)
            Cups().httpClose(http);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

QByteArray PrinterUri(const QString& name)
{
    char uri[HTTP_MAX_URI];
    Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", Cups().ippPort(),
        "/printers/%s", name.toUtf8().constData());
    return QByteArray(uri);
}

ipp_t* Request(ipp_op_t op, const QString& printer)
{
    ipp_t* request = Cups().ippNewRequest(op);
    Cups().ippAddString(
        request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(printer).constData());
    Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, Cups().cupsUser());
    return request;
}

void AskFor(ipp_t* request, std::initializer_list<const char*> names)
{
    std::vector<const char*> list(names);
    Cups().ippAddStrings(
        request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(list.size()), nullptr, list.data());
}

bool CupsFailed()
{
    return Cups().cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
}

int UpperInteger(ipp_attribute_t* attr)
{
    if (!attr)
        return 0;
    if (Cups().ippGetValueTag(attr) == IPP_TAG_RANGE) {
        int upper = 0;
        Cups().ippGetRange(attr, 0, &upper);
        return upper;
    }
    return Cups().ippGetValueTag(attr) == IPP_TAG_INTEGER ? Cups().ippGetInteger(attr, 0) : 0;
}

QString AttributeText(ipp_t* response, const char* name)
{
    ipp_attribute_t* attr = Cups().ippFindAttribute(response, name, IPP_TAG_ZERO);
    if (!attr)
        return QString();
    QStringList values;
    for (int i = 0; i < Cups().ippGetCount(attr); ++i)
        if (const char* v = Cups().ippGetString(attr, i, nullptr))
            values << QString::fromUtf8(v);
    return values.join(QLatin1Char(','));
}

void CancelJob(http_t* http, const QString& printer, int jobId)
{
    Cups().cupsCancelJob2(http, printer.toUtf8().constData(), jobId, 0);
}

// A state reason as the operator reads it: in words, without the severity
// its keyword ends in ("media-empty-error": "paper out").
QString ReasonText(QString keyword)
{
    for (const QLatin1String severity :
        { QLatin1String("-error"), QLatin1String("-warning"), QLatin1String("-report") })
        if (keyword.endsWith(severity)) {
            keyword.chop(severity.size());
            break;
        }
    // The keywords whose words alone would not say it plainly.
    static const QHash<QString, QString> words {
        { QStringLiteral("media-empty"), QStringLiteral("paper out") },
        { QStringLiteral("media-needed"), QStringLiteral("paper needed") },
        { QStringLiteral("media-jam"), QStringLiteral("paper jam") },
        { QStringLiteral("media-low"), QStringLiteral("paper low") },
        { QStringLiteral("marker-supply-empty"), QStringLiteral("ribbon or ink out") },
        { QStringLiteral("marker-supply-low"), QStringLiteral("ribbon or ink low") },
        { QStringLiteral("moving-to-paused"), QStringLiteral("pausing") },
        { QStringLiteral("connecting-to-device"), QStringLiteral("connecting to the printer") },
        { QStringLiteral("timed-out"), QStringLiteral("the printer does not answer") },
        { QStringLiteral("other"), QStringLiteral("a printer problem") },
    };
    const auto it = words.constFind(keyword);
    return it != words.constEnd() ? *it : keyword.replace(QLatin1Char('-'), QLatin1Char(' '));
}

// What the queue says of its printer for the operator, each thing once: the
// state message, then the state reasons in words that it does not say
// already, as "Message (reason, reason)"; what the text said holds already
// is left out. Empty when nothing is left.
QString QueueReport(const QString& message, const QStringList& reasons, const QString& said)
{
    const auto told = [](const QString& in, const QString& what) {
        return !what.isEmpty() && in.contains(what, Qt::CaseInsensitive);
    };
    const QString shown = told(said, message) ? QString() : message;
    QStringList words;
    for (const QString& reason : reasons) {
        const QString text = ReasonText(reason);
        if (!told(said, text) && !told(shown, text) && !words.contains(text, Qt::CaseInsensitive))
            words << text;
    }
    if (words.isEmpty())
        return shown;
    if (!shown.isEmpty())
        return QStringLiteral("%1 (%2)").arg(shown, words.join(QLatin1String(", ")));
    QString report = words.join(QLatin1String(", "));
    report[0] = report[0].toUpper();
    return report;
}

// What the queue says of its printer (QueueReport), beyond what the text
// said; empty when it says nothing more or cannot be asked. The reasons go
// to reasonsOut as the queue gives them.
QString QueueReason(
    http_t* http, const QString& printer, const QString& said = QString(), QStringList* reasonsOut = nullptr)
{
    ipp_t* request = Request(IPP_OP_GET_PRINTER_ATTRIBUTES, printer);
    AskFor(request, { "printer-state-message", "printer-state-reasons" });
    ipp_t* response = Cups().cupsDoRequest(http, request, "/");
    QStringList reasons;
    QString message;
    if (!CupsFailed()) {
        message = AttributeText(response, "printer-state-message").trimmed();
        if (ipp_attribute_t* attr = Cups().ippFindAttribute(response, "printer-state-reasons", IPP_TAG_ZERO))
            for (int i = 0; i < Cups().ippGetCount(attr); ++i) {
                const QString reason = QString::fromUtf8(Cups().ippGetString(attr, i, nullptr));
                if (!reason.isEmpty() && reason != QLatin1String("none"))
                    reasons << reason;
            }
    }
    Cups().ippDelete(response);
    if (reasonsOut)
        *reasonsOut = reasons;
    return QueueReport(message, reasons, said);
}

// The error text with what the queue says of its printer, when it says
// something the text does not hold yet.
QString WithQueueReason(const QString& text, http_t* http, const QString& printer)
{
    const QString reason = QueueReason(http, printer, text);
    if (reason.isEmpty())
        return text;
    return QStringLiteral("%1\nThe print queue reports: %2").arg(text, reason);
}

// Waits between two questions about a job, after it was handed over so
// long ago (ms): a printer that answers has taken a label within a few tens
// of milliseconds, so the first questions come close together.
int PollInterval(qint64 waited)
{
    if (waited < 100)
        return 2;
    if (waited < 1000)
        return 10;
    return 100;
}

} // namespace

struct WaitControl::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;

    // Sleeps for the time given, or until Cancel; answers whether it was cancelled.
    bool SleepUnlessCancelled(int milliseconds)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return cancelled; });
    }
    bool IsCancelled()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return cancelled;
    }
};

WaitControl::WaitControl()
    : m_state(std::make_shared<State>())
    , m_previous(t_control)
{
    t_control = this;
}

WaitControl::~WaitControl()
{
    t_control = m_previous;
}

void WaitControl::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->cancelled = true;
    }
    m_state->changed.notify_all();
}

bool WaitControl::IsCancelled() const
{
    return m_state->IsCancelled();
}

namespace
{

// Runs the work on a thread of its own while this thread, when it is the
// application's, handles its events (input only when the current wait
// control lets it through); elsewhere, or when an event of such a wait asks
// for another, the work runs here. The work's last error becomes this
// thread's.
bool RunAside(const std::function<bool()>& work)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without libcups the work fails at once, at its first connection.
    if (!app || QThread::currentThread() != app->thread() || t_asideDepth > 0 || !CupsLibrary().Functions())
        return work();
    // The CUPS client settings are the thread's own: the worker speaks to the
    // scheduler this thread speaks to, as the same user.
    const QByteArray server(Cups().cupsServer());
    const int port = Cups().ippPort();
    const QByteArray user(Cups().cupsUser());
    const http_encryption_t encryption = Cups().cupsEncryption();

    ++t_asideDepth;
    QEventLoop loop;
    std::atomic<bool> done = false;
    bool result = false;
    int error = 0;
    QString text;
    std::thread worker([&] {
        Cups().cupsSetServer(server.constData());
        Cups().ippSetPort(port);
        Cups().cupsSetUser(user.constData());
        Cups().cupsSetEncryption(encryption);
        result = work();
        error = t_lastError;
        text = t_lastText;
        done = true;
        // Wakes the loop below; the loop outlives the worker, which is joined first.
        QMetaObject::invokeMethod(
            &loop, [] {}, Qt::QueuedConnection);
    });
    while (!done) {
        const bool input = t_control && t_control->LetsInputThrough();
        loop.processEvents(
            (input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) | QEventLoop::WaitForMoreEvents);
    }
    worker.join();
    --t_asideDepth;
    SetLastError(error, text);
    return result;
}

} // namespace

void SetLastError(int code, const QString& text)
{
    t_lastError = code;
    t_lastText = text;
}

QString SchedulerAddress()
{
    if (!CupsLibrary().Functions())
        return QString();
    const QString server = QString::fromUtf8(Cups().cupsServer());
    return server.startsWith(QLatin1Char('/')) ? server : server + QLatin1Char(':') + QString::number(Cups().ippPort());
}

bool SchedulerDidNotAnswer() { return t_lastError == kNoAnswer; }

int LastError() { return t_lastError; }

QString ErrorText(int code)
{
    if (code == 0)
        return QString();
    if (code == t_lastError && !t_lastText.isEmpty())
        return t_lastText;
    if (code >= 0x400) {
        // Without libcups a status has no text but its number, as libcups
        // itself gives one that it does not know.
        if (const CupsFunctions* cups = CupsLibrary().Functions())
            return QString::fromUtf8(cups->ippErrorString(ipp_status_t(code)));
        return QStringLiteral("0x%1").arg(code, 4, 16, QLatin1Char('0'));
    }
    return QString::fromLocal8Bit(std::strerror(code));
}

void SetDeliveryTimeout(int milliseconds) { g_deliveryTimeout = milliseconds; }
int DeliveryTimeout() { return g_deliveryTimeout; }

QStringList EnumPrinters()
{
    QStringList names;
    Connection c;
    if (!c.http)
        return names;
    ipp_t* request = Cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, Cups().cupsUser());
    AskFor(request, {"printer-name"});
    ipp_t* response = Cups().cupsDoRequest(c.http, request, "/");
    if (CupsFailed()) {
        // A scheduler without printers answers "not found": that is an empty list.
        if (Cups().cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
            SetCupsError();
    } else {
        for (ipp_attribute_t* attr = Cups().ippFindAttribute(response, "printer-name", IPP_TAG_NAME); attr;
             attr = Cups().ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME))
            names << QString::fromUtf8(Cups().ippGetString(attr, 0, nullptr));
    }
    Cups().ippDelete(response);
    return names;
}

QString DefaultPrinter()
{
    const QStringList names = EnumPrinters();
    Connection c;
    if (c.http) {
        if (const char* name = Cups().cupsGetDefault2(c.http)) {
            for (const QString& installed : names)
                if (installed.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
                    return installed;
        }
    }
    return names.size() == 1 ? names.front() : QString();
}

namespace {

QString ValueText(ipp_attribute_t* attr)
{
    char buffer[1024];
    Cups().ippAttributeString(attr, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

} // namespace

bool QueryQueue(const QString& name, QueueInfo& info)
{
    Connection c;
    if (!c.http)
        return false;
    ipp_t* request = Request(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
    AskFor(request, {"printer-name", "device-uri", "printer-make-and-model", "printer-info", "printer-location",
                     "printer-state", "printer-state-message", "printer-state-reasons", "printer-is-accepting-jobs",
                     "printer-defaults"});
    ipp_t* response = Cups().cupsDoRequest(c.http, request, "/");
    if (CupsFailed()) {
        SetCupsError();
        Cups().ippDelete(response);
        return false;
    }
    info = QueueInfo();
    info.name = AttributeText(response, "printer-name");
    info.deviceUri = AttributeText(response, "device-uri");
    info.makeAndModel = AttributeText(response, "printer-make-and-model");
    info.description = AttributeText(response, "printer-info");
    info.location = AttributeText(response, "printer-location");
    if (ipp_attribute_t* state = Cups().ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        info.state = Cups().ippGetInteger(state, 0);
    info.stateMessage = AttributeText(response, "printer-state-message");
    if (ipp_attribute_t* reasons = Cups().ippFindAttribute(response, "printer-state-reasons", IPP_TAG_ZERO))
        for (int i = 0; i < Cups().ippGetCount(reasons); ++i)
            info.stateReasons << QString::fromUtf8(Cups().ippGetString(reasons, i, nullptr));
    if (ipp_attribute_t* accepting = Cups().ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        info.acceptingJobs = Cups().ippGetBoolean(accepting, 0) != 0;
    for (ipp_attribute_t* attr = Cups().ippFirstAttribute(response); attr; attr = Cups().ippNextAttribute(response)) {
        const char* attrName = Cups().ippGetName(attr);
        if (attrName && QByteArray(attrName).endsWith("-default"))
            info.options.append({QString::fromUtf8(attrName), ValueText(attr)});
    }
    std::sort(info.options.begin(), info.options.end());
    Cups().ippDelete(response);
    return true;
}

// The scheduler's side of a document being streamed: the connection that
// carries it and the job it belongs to.
struct Printer::Stream {
    Connection connection;
    int jobId = 0;
};

Printer::Printer(const QString& name) : m_name(name) {}

Printer::~Printer()
{
    if (m_docOpen)
        Abort();
}

std::unique_ptr<Printer> Printer::Open(const QString& name)
{
    if (name.isEmpty()) {
        SetLastError(int(IPP_STATUS_ERROR_NOT_FOUND), QStringLiteral("No printer is named."));
        return nullptr;
    }
    Connection c;
    if (!c.http)
        return nullptr;
    ipp_t* request = Request(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
    AskFor(request, {"printer-name", "printer-resolution-default", "media-size-supported"});
    ipp_t* response = Cups().cupsDoRequest(c.http, request, "/");
    if (CupsFailed()) {
        SetCupsError();
        Cups().ippDelete(response);
        return nullptr;
    }
    std::unique_ptr<Printer> printer(new Printer(name));
    if (ipp_attribute_t* res = Cups().ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION)) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = Cups().ippGetResolution(res, 0, &y, &units);
        printer->m_info.resolution = units == IPP_RES_PER_CM ? int(x * 2.54 + 0.5) : x;
    }
    // Media sizes are hundredths of a millimetre; without a resolution of the
    // queue's own they cannot become dots and the model's extents stand.
    if (printer->m_info.resolution > 0) {
        if (ipp_attribute_t* media
            = Cups().ippFindAttribute(response, "media-size-supported", IPP_TAG_BEGIN_COLLECTION)) {
            int maxX = 0, maxY = 0;
            for (int i = 0; i < Cups().ippGetCount(media); ++i) {
                ipp_t* size = Cups().ippGetCollection(media, i);
                maxX = std::max(maxX, UpperInteger(Cups().ippFindAttribute(size, "x-dimension", IPP_TAG_ZERO)));
                maxY = std::max(maxY, UpperInteger(Cups().ippFindAttribute(size, "y-dimension", IPP_TAG_ZERO)));
            }
            printer->m_info.maxXExtent = int(qint64(maxX) * printer->m_info.resolution / 2540);
            printer->m_info.maxYExtent = int(qint64(maxY) * printer->m_info.resolution / 2540);
        }
    }
    Cups().ippDelete(response);
    return printer;
}

bool Printer::StartDoc(
    const QString& documentName, const QString& outputFile, const QString& dataType, CSyncBatch* syncBatch)
{
    if (m_docOpen) {
        SetLastError(EBUSY, QStringLiteral("A document is already open on this printer."));
        return false;
    }
    if (dataType.compare(QLatin1String("RAW"), Qt::CaseInsensitive) != 0) {
        SetLastError(EINVAL, QStringLiteral("Only raw documents are supported."));
        return false;
    }
    m_documentName = documentName;
    m_buffer.clear();
    m_file.reset();
    m_atomic.reset();
    m_stream.reset();
    m_failed = false;
    m_inPlace = false;
    if (!outputFile.isEmpty()) {
        // A device or a pipe cannot be replaced by renaming: it is written in place.
        const QFileInfo target(outputFile);
        m_inPlace = target.exists() && !target.isFile();
        if (m_inPlace) {
            auto file = std::make_unique<QFile>(outputFile);
            errno = 0;
            if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                SetLastError(errno ? errno : EIO, file->errorString());
                return false;
            }
            m_file = std::move(file);
        } else {
            auto file = std::make_unique<CAtomicFile>();
            if (!file->Open(outputFile, 07777, syncBatch)) {
                SetLastError(file->ErrorCode(), file->ErrorString());
                return false;
            }
            m_atomic = std::move(file);
        }
    }
    m_docOpen = true;
    m_buffer.reserve(size_t(kBlockSize));
    return true;
}

bool Printer::OpenStream()
{
    auto stream = std::make_unique<Stream>();
    if (!stream->connection.http)
        return false;
    http_t* http = stream->connection.http;
    const QByteArray name = m_name.toUtf8();
    const QByteArray title = m_documentName.toUtf8();
    stream->jobId = Cups().cupsCreateJob(http, name.constData(), title.constData(), 0, nullptr);
    if (stream->jobId == 0) {
        SetCupsError();
        // A queue that refuses jobs mostly says why in its state message.
        if (t_lastError == int(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS))
            SetLastError(t_lastError, WithQueueReason(t_lastText, http, m_name));
        return false;
    }
    if (Cups().cupsStartDocument(http, name.constData(), stream->jobId, title.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        SetCupsError();
        const int code = t_lastError;
        const QString text = t_lastText;
        CancelJob(http, m_name, stream->jobId);
        SetLastError(code, text);
        return false;
    }
    m_stream = std::move(stream);
    return true;
}

bool Printer::Write(const char* data, qint64 size, qint64* written)
{
    if (written)
        *written = 0;
    if (!m_docOpen) {
        SetLastError(EBADF, QStringLiteral("No document is open on this printer."));
        return false;
    }
    if (m_failed) {
        SetLastError(m_failCode, m_failText);
        return false;
    }
    if (m_inPlace) {
        errno = 0;
        const qint64 n = m_file->write(data, size);
        if (written)
            *written = std::max<qint64>(n, 0);
        if (n < 0) {
            SetLastError(errno ? errno : EIO, m_file->errorString());
            return false;
        }
        if (n < size)
            SetLastError(errno ? errno : ENOSPC, m_file->errorString());
        return true;
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
    if (written)
        *written = size;
    return qint64(m_buffer.size()) < kBlockSize || Flush();
}

bool Printer::Flush()
{
    if (!m_docOpen) {
        SetLastError(EBADF, QStringLiteral("No document is open on this printer."));
        return false;
    }
    if (m_failed) {
        SetLastError(m_failCode, m_failText);
        return false;
    }
    if (m_buffer.empty())
        return true;
    if (m_atomic) {
        if (!m_atomic->Write(m_buffer.data(), qint64(m_buffer.size()))) {
            SetLastError(m_atomic->ErrorCode(), m_atomic->ErrorString());
            return Fail();
        }
    } else if (m_file) {
        errno = 0;
        const qint64 n = m_file->write(m_buffer.data(), qint64(m_buffer.size()));
        if (n != qint64(m_buffer.size())) {
            SetLastError(errno ? errno : (n < 0 ? EIO : ENOSPC), m_file->errorString());
            return Fail();
        }
    } else if (!m_stream && !OpenStream()) {
        return Fail();
    } else if (Cups().cupsWriteRequestData(m_stream->connection.http, m_buffer.data(), m_buffer.size())
        != HTTP_STATUS_CONTINUE) {
        SetCupsError();
        return Fail();
    }
    m_buffer.clear();
    // A large picture may have grown the block: it is not kept for the rest.
    if (m_buffer.capacity() > size_t(4 * kBlockSize)) {
        m_buffer.shrink_to_fit();
        m_buffer.reserve(size_t(kBlockSize));
    }
    return true;
}

bool Printer::Fail()
{
    m_failed = true;
    m_failCode = t_lastError;
    m_failText = t_lastText;
    Abort();
    SetLastError(m_failCode, m_failText);
    return false;
}

void Printer::Abort()
{
    const int code = t_lastError;
    const QString text = t_lastText;
    m_buffer.clear();
    // A file that is not committed is never written over the old one.
    m_atomic.reset();
    m_file.reset();
    if (m_stream) {
        // The streaming connection is in the middle of its request: the job
        // is cancelled over a connection of its own.
        const int jobId = m_stream->jobId;
        m_stream.reset();
        Connection c;
        if (c.http && jobId != 0)
            CancelJob(c.http, m_name, jobId);
    }
    SetLastError(code, text);
}

bool Printer::EndDoc()
{
    if (!m_docOpen) {
        SetLastError(EBADF, QStringLiteral("No document is open on this printer."));
        return false;
    }
    if (m_failed) {
        m_docOpen = false;
        SetLastError(m_failCode, m_failText);
        return false;
    }
    if (!m_file && !m_atomic) {
        // The control of the thread that asks, not of the one that waits.
        const std::shared_ptr<WaitControl::State> control = t_control ? t_control->m_state : nullptr;
        return RunAside([this, &control] { return HandOver(control); });
    }
    if (!Flush()) {
        m_docOpen = false;
        return false;
    }
    m_docOpen = false;
    if (m_atomic) {
        const bool ok = m_atomic->Commit();
        if (!ok)
            SetLastError(m_atomic->ErrorCode(), m_atomic->ErrorString());
        m_atomic.reset();
        return ok;
    }
    errno = 0;
    m_file->close();
    const bool ok = m_file->error() == QFileDevice::NoError;
    if (!ok)
        SetLastError(errno ? errno : EIO, m_file->errorString());
    m_file.reset();
    return ok;
}

void Printer::CancelDoc()
{
    if (!m_docOpen)
        return;
    Abort();
    m_docOpen = false;
    m_failed = false;
}

bool Printer::HandOver(const std::shared_ptr<WaitControl::State>& control)
{
    if (!Flush()) {
        m_docOpen = false;
        return false;
    }
    m_docOpen = false;
    // The scheduler refuses a job without data; an empty document prints
    // nothing, so there is nothing to hand over.
    if (!m_stream)
        return true;
    if (Cups().cupsFinishDocument(m_stream->connection.http, m_name.toUtf8().constData())
        > IPP_STATUS_OK_EVENTS_COMPLETE) {
        SetCupsError();
        m_failed = true;
        m_failCode = t_lastError;
        m_failText = t_lastText;
        Abort();
        return false;
    }
    const bool ok = WaitForPrinter(control);
    m_stream.reset();
    return ok;
}

bool Printer::WaitForPrinter(const std::shared_ptr<WaitControl::State>& control)
{
    http_t* http = m_stream->connection.http;
    const int jobId = m_stream->jobId;

    // The scheduler has the job; it counts as printed once the printer has
    // taken every byte. A printer that cannot be reached keeps the job waiting:
    // it is cancelled when the time is up or the operator stops the wait, so
    // that it does not print later after the operator was told it failed.
    QElapsedTimer timer;
    timer.start();
    QString printerMessage;
    auto cancelled = [&] {
        CancelJob(http, m_name, jobId);
        SetLastError(ECANCELED, QStringLiteral("Printing was cancelled."));
        return false;
    };
    for (;;) {
        if (control && control->IsCancelled())
            return cancelled();
        ipp_t* request = Request(IPP_OP_GET_JOB_ATTRIBUTES, m_name);
        Cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
        AskFor(request, {"job-state", "job-state-reasons", "job-printer-state-message"});
        ipp_t* response = Cups().cupsDoRequest(http, request, "/");
        if (CupsFailed()) {
            SetCupsError();
            Cups().ippDelete(response);
            return false;
        }
        ipp_attribute_t* stateAttr = Cups().ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
        const int state = stateAttr ? Cups().ippGetInteger(stateAttr, 0) : int(IPP_JSTATE_PENDING);
        const QString message = AttributeText(response, "job-printer-state-message");
        const QString reasons = AttributeText(response, "job-state-reasons");
        Cups().ippDelete(response);
        if (!message.isEmpty())
            printerMessage = message;
        if (state == IPP_JSTATE_COMPLETED)
            return true;
        if (state >= IPP_JSTATE_STOPPED) {
            const QString text = printerMessage.isEmpty()
                ? QStringLiteral("The print job ended without printing (%1).").arg(reasons)
                : printerMessage;
            SetLastError(int(IPP_STATUS_ERROR_DEVICE), WithQueueReason(text, http, m_name));
            if (state == IPP_JSTATE_STOPPED)
                CancelJob(http, m_name, jobId);
            return false;
        }
        if (state == IPP_JSTATE_PROCESSING) {
            QStringList printerReasons;
            QueueReason(http, m_name, QString(), &printerReasons);
            // The device backends announce this once the last byte has gone out.
            if (printerReasons.contains(QLatin1String("cups-waiting-for-job-completed")))
                return true;
        }
        if (timer.elapsed() >= g_deliveryTimeout) {
            // The reason the queue holds (a printer out of paper, a queue
            // stopped) is what the operator can act on.
            const QString text
                = printerMessage.isEmpty() ? QStringLiteral("The printer did not take the print job.") : printerMessage;
            const QString told = WithQueueReason(text, http, m_name);
            CancelJob(http, m_name, jobId);
            SetLastError(int(IPP_STATUS_ERROR_DEVICE), told);
            return false;
        }
        const int interval = PollInterval(timer.elapsed());
        if (!control)
            QThread::msleep(interval);
        else if (control->SleepUnlessCancelled(interval))
            return cancelled();
    }
}

}
