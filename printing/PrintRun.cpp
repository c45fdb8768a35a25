#include "printing/PrintRun.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <vector>

#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/NumberForms.h"
#include "platform/PictureWork.h"
#include "platform/ProgressDialog.h"
#include "platform/Spooler.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/Internal.h"
#include "variables/VariableList.h"

namespace
{

constexpr int kMaxCount = 9999;
// Copies up to this many print without a question.
constexpr int kQuietQuantity = 10;
// The all-records run begins a job every this many records.
constexpr int kRecordsPerJob = 10;
// Between labels the waiting events are handled at most this often (ms):
// often enough for Cancel and paint, seldom enough to cost nothing.
constexpr int kEventInterval = 50;
// Caption of the progress of one run.
constexpr int kRunCaption = 65303;

int RunColumns()
{
    return std::max(g_Paper.m_current.columns, 1);
}

bool IsLinked()
{
    return g_DatabaseLink.m_mode != -1;
}

// The label prints the current record of its source: what is said of the
// label (its copies, why it was refused) names the record.
bool PrintsRecord()
{
    return IsLinked() && g_DatabaseLink.HasRecordset() && g_DatabaseLink.GetRecordCount() > 0;
}

// A run over records names at most this many records it refused or skipped
// in its report, as the pictures' messages name at most that many files.
constexpr int kNamedRecords = 20;
// At most this many ranges of records not reached are named.
constexpr int kUnreachedRanges = 5;

// While it lives, the messages that only inform (OK alone) are held instead
// of shown; questions are asked as they come.
class HeldMessages
{
public:
    HeldMessages()
        : m_shown(CurrentMessageHandler())
    {
        SetMessageHandler([this](const MessageRequest& request) -> int {
            if ((request.type & MB_TYPEMASK) == MB_OK) {
                m_held.push_back(request);
                return IDOK;
            }
            return m_shown ? m_shown(request) : DefaultMessageAnswer(request.type);
        });
    }
    ~HeldMessages() { SetMessageHandler(m_shown); }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    const std::vector<MessageRequest>& Held() const { return m_held; }

private:
    MessageHandler m_shown;
    std::vector<MessageRequest> m_held;
};

// The first lines of a list, and how many more there are.
QStringList FirstLines(const QStringList& lines)
{
    QStringList first = lines.mid(0, kNamedRecords);
    if (lines.size() > kNamedRecords)
        first.append(FormatResString(65310, { QString::number(lines.size() - kNamedRecords) }));
    return first;
}

// The fields the label reads from its outside source: those of its elements
// and of the variables in use (a counter's start, a date's offset). The
// element store makes the columns of its elements itself.
QStringList LabelFields()
{
    QStringList fields;
    if (g_DatabaseLink.m_mode != 0)
        return fields;
    const auto add = [&fields](const QString& field) {
        if (!field.isEmpty() && !fields.contains(field, Qt::CaseInsensitive))
            fields << field;
    };
    for (int i = 0; i < g_ElementList.GetCount(); ++i) {
        const CElement* element = g_ElementList.GetAt(i);
        if (element->GetSourceKind() == kSourceDatabase)
            add(element->GetSourceName());
    }
    for (int i = 0; i < g_VariableList.GetCount(); ++i) {
        CVariable* variable = g_VariableList.GetAt(i);
        if (g_DataTree.IsVariableUsed(variable) <= 0)
            continue;
        std::vector<int> kinds;
        QStringList names;
        variable->GetInputSources(kinds, names);
        for (size_t k = 0; k < kinds.size() && k < size_t(names.size()); ++k)
            if (kinds[k] == kSourceDatabase)
                add(names[qsizetype(k)]);
    }
    return fields;
}

// The fields of the label that its source does not have.
QStringList MissingSourceFields()
{
    const QStringList fields = LabelFields();
    return fields.isEmpty() ? QStringList() : g_DatabaseLink.MissingFields(fields);
}

// What the calculations in use counted as 0 for the label just prepared: an
// element operand whose value is empty ("Total counted the empty Price as 0").
QStringList EmptyCountedAsZero()
{
    QStringList counted;
    for (int i = 0; i < g_VariableList.GetCount(); ++i) {
        auto* calculation = DynamicDowncast<CCalculation>(g_VariableList.GetAt(i));
        if (!calculation || g_DataTree.IsVariableUsed(calculation) <= 0)
            continue;
        const std::pair<int, const QString*> operands[]
            = { { calculation->m_kind1, &calculation->m_source1 }, { calculation->m_kind2, &calculation->m_source2 } };
        const QString* values[] = { &calculation->m_value1, &calculation->m_value2 };
        for (int k = 0; k < 2; ++k)
            if (operands[k].first == CCalculation::kOperandElement && values[k]->trimmed().isEmpty())
                counted << FormatResString(65346, { calculation->GetName(), *operands[k].second });
    }
    return counted;
}

// The current record's copies, when the link gives it any: read as a count
// in the form of their source, and the text the quantity field shows of
// them: a whole count as its digits, which every session reads alike (the
// "1.000" of a file whose decimal is the comma shows as 1000), any other as
// the record writes it, to be named so.
struct RecordCopies {
    QString shown;
    NumberForms::NumberSource numbers;
    NumberForms::Number count;
    bool refused = false;
};

bool ReadRecordCopies(RecordCopies& copies)
{
    if (!IsLinked() || !g_DatabaseLink.HasRecordset())
        return false;
    QString text;
    if (!g_DatabaseLink.GetCopies(text, copies.numbers, &copies.refused))
        return false;
    // A value its column refuses is no count, though it may hold digits
    // (a number in a column of dates).
    copies.count = copies.refused ? NumberForms::Number() : NumberForms::ReadCount(text, copies.numbers);
    copies.shown = copies.count.IsNumber() ? NumberForms::CountText(copies.count) : text.isNull() ? QStringLiteral("") : text;
    return true;
}

} // namespace

int ReadFieldNumber(const QString& text)
{
    return int(NumberForms::ReadCount(text).Count());
}

QString RecordFileName(const QString& chosenPath, int record)
{
    if (record == 0)
        return chosenPath;
    const QFileInfo info(chosenPath);
    const QString folder = chosenPath.left(chosenPath.size() - info.fileName().size());
    const QString file = info.fileName();
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const QString name = dot < 0 ? file : file.left(dot);
    const QString extension = dot < 0 ? QString() : file.mid(dot);
    return QStringLiteral("%1%2(%3)%4").arg(folder, name, QString::number(record), extension);
}

CPrintRun::CPrintRun(const CSignData* document, Host* host)
    : m_document(document), m_host(host ? host : &m_ownHost)
{
}

CPrintRun::~CPrintRun()
{
    LeavePrintMode();
}

void CPrintRun::EnterPrintMode()
{
    if (m_inPrintMode)
        return;
    const CPictureWork pictures(&CImage::ReportUnreadablePictures);
    // The fields the source lacks read as empty, unreported: the print says
    // once which they are.
    if (IsLinked())
        g_DatabaseLink.SetUnreportedFields(MissingSourceFields());
    g_ElementList.EnterPrintMode();
    g_VariableList.BeginPrint();
    m_inPrintMode = true;
}

void CPrintRun::LeavePrintMode()
{
    if (!m_inPrintMode)
        return;
    // The design pictures come back within one allowance.
    const CPictureWork pictures(&CImage::ReportUnreadablePictures);
    // An open row is completed with its fixed part; the counters are written
    // back by EndPrint.
    if (g_Printer.IsJobOpen())
        g_Printer.EndJob();
    g_ElementList.LeavePrintMode();
    g_VariableList.EndPrint();
    g_DatabaseLink.SetUnreportedFields({});
    m_inPrintMode = false;
}

bool CPrintRun::PrintLabels(int batch, int quantity, const QString& fileName)
{
    // The pictures the labels take (by an incrementing number) are read
    // within one allowance.
    const CPictureWork pictures(&CImage::ReportUnreadablePictures);
    m_host->CommitDataEntry();
    // Inside a caller's batch (one label per record from the navigator) the
    // labels join the caller's job.
    const bool ownBatch = batch > 1 && !g_Printer.m_batch;
    if (ownBatch)
        g_Printer.BeginBatch();
    bool printed = true;
    for (int i = 0; i < batch; ++i) {
        // The operator's Cancel of a picture's read ends the run as well.
        if (pictures.Cancelled())
            Cancel();
        if (StopRequested()) {
            printed = false;
            break;
        }
        // The variables reserve their counters here, before any byte of the
        // label is sent; a refusal ends the run (they said why).
        if (!PrepareLabel()) {
            printed = false;
            break;
        }
        printed = g_Printer.PrintLabel(m_document, quantity, fileName);
        if (printed)
            ++m_labelsPlaced;
        // A label that failed may have reached the printer in part: its
        // numbers are used up all the same.
        g_ElementList.AdvanceLabel();
        g_VariableList.AdvanceLabel();
        m_host->AdvanceDataPanel();
        if (m_progress && m_progressByLabel)
            m_progress->StepIt();
        if (!printed)
            break;
    }
    // A batch or a row that was stopped never goes out in part.
    if (m_stopped)
        g_Printer.CancelJob();
    if (ownBatch)
        g_Printer.EndBatch();
    m_host->FocusFirstLine();
    return printed;
}

bool CPrintRun::PrepareLabel()
{
    const bool ofRecord = !m_overRecords && PrintsRecord();
    if (!m_overRecords && !ofRecord)
        return g_ElementList.PrepareLabel() && g_VariableList.PrepareLabel();
    // Over records, why a record is refused goes into the one message that
    // names the record and asks whether the run goes on; the label of one
    // record names it as well, in the words a run's last record gets.
    std::vector<MessageRequest> held;
    bool prepared = false;
    QString refusedBy;
    {
        const HeldMessages messages;
        prepared = g_ElementList.PrepareLabel(&refusedBy) && g_VariableList.PrepareLabel(&refusedBy);
        held = messages.Held();
    }
    QStringList ids;
    QStringList refusals;
    for (const MessageRequest& message : held) {
        if (prepared) {
            ShowMessage(message);
        } else {
            refusals.append(message.text);
            // A message given as text alone is told by its text.
            ids << (message.stringId != 0 ? QString::number(message.stringId) : message.text);
        }
    }
    if (ofRecord) {
        if (!prepared) {
            // A refusal whose element said nothing names the record alone.
            const QString text = FormatResString(
                64213, { RecordName(g_DatabaseLink.GetSourcePlace()), refusals.join(QLatin1String("\n\n")) })
                                     .trimmed();
            ShowMessage({ 64213, text, MB_OK | MB_ICONWARNING, 64213 });
        }
        return prepared;
    }
    m_refusals.append(refusals);
    if (!prepared && !m_recordRefused)
        m_refusalKind = refusedBy + QLatin1Char('\n') + ids.join(QLatin1Char('\n'));
    m_recordRefused = m_recordRefused || !prepared;
    return prepared;
}

bool CPrintRun::PrintRun(const QString& fileName)
{
    m_withheld = Withheld::kNone;
    // A run over records has checked its source and fields before its first
    // record.
    if (!m_overRecords) {
        bool recordLost = false;
        if (!CheckSourceRead(&recordLost))
            return false;
        const bool searching = m_host->HasPendingSearch();
        if (!m_host->MakePendingSearch())
            return false;
        // The file read again no longer has the record the operator chose:
        // the one in its place is shown, never printed unseen, and where it
        // has none (an empty file, or none that the filter or the search
        // chose), the values of the last reading would print: nothing does
        // until a record of it is current. A code typed just before chose
        // its record in the new reading.
        const bool noneCurrent = g_DatabaseLink.HasRecordset()
            && (g_DatabaseLink.GetRecordCount() == 0 || g_DatabaseLink.GetPosition() <= 0);
        if ((recordLost && !searching) || (m_sourceReadAgain && noneCurrent)) {
            ShowMessage({ 65453, FormatResString(65453, { g_DatabaseLink.GetSourceName() }), MB_OK | MB_ICONWARNING,
                65453 });
            return false;
        }
        if (IsLinked() && !CheckSourceFields())
            return false;
    }
    // A count that is no whole number prints no other count of labels. A
    // count typed without a digit ("a dozen") is not taken as none: the
    // operator pressed Print and learns why nothing came out. An empty field
    // or a 0 typed stays the quiet "no labels" it always was.
    const auto typedCount = [](const QString& text, const NumberForms::Number& read, int id) {
        if (read.kind == NumberForms::Number::kUnclear
            || (read.kind == NumberForms::Number::kNone && !text.trimmed().isEmpty())) {
            ShowMessage({ id, FormatResString(id, { text.trimmed() }), MB_OK | MB_ICONWARNING, id });
            return false;
        }
        return true;
    };
    // The batch is the operator's, typed or chosen.
    const QString batchText = m_host->GetBatchText();
    const NumberForms::Number batchRead = NumberForms::ReadCount(batchText);
    if (!typedCount(batchText, batchRead, 65342))
        return false;
    int batch = int(batchRead.Count());
    // The quantity is read in the form of whoever wrote it: a record's copies
    // as their source writes numbers ("77,777" of a file whose decimal is
    // the comma is no whole count in any session), the operator's typing as
    // this session does.
    const QString quantityText = m_host->GetQuantityText();
    const Host::QuantityForm form = m_host->GetQuantityForm();
    const NumberForms::Number read
        = form.ofRecord && form.refused ? NumberForms::Number() : NumberForms::ReadCount(quantityText, form.numbers);
    if (form.ofRecord && (!read.IsNumber() || read.Count() <= 0)) {
        // Copies that print nothing are named as the record writes them
        // (below nothing, beyond what an int holds): over records the record
        // is skipped and named at the end; a single Print of the record says
        // why it printed nothing.
        const bool count = read.IsNumber();
        const QString written = count ? quantityText.trimmed() : quantityText;
        if (m_overRecords) {
            m_withheld = count ? Withheld::kNoCopies : Withheld::kNoCount;
            m_withheldQuantity = int(read.Count());
            m_withheldText = written;
        } else {
            const int id = count ? 65406 : 65405;
            const QString why = FormatResString(id, { written });
            ShowMessage({ id, FormatResString(64213, { RecordName(g_DatabaseLink.GetSourcePlace()), why }),
                MB_OK | MB_ICONWARNING, id });
        }
        return false;
    }
    if (!typedCount(quantityText, read, 65341))
        return false;
    int quantity = int(read.Count());
    batch = batch < 1 ? 1 : batch > kMaxCount - 1 ? kMaxCount : batch;
    if (quantity <= 0) {
        m_withheld = Withheld::kNoCopies;
        m_withheldQuantity = quantity;
        m_withheldText = quantityText.trimmed();
        return false;
    }
    // More than one print makes is asked about as that most; a record's
    // copies are named as the record writes them, which the operator has
    // not seen.
    const bool overMost = quantity > kMaxCount;
    quantity = std::min(quantity, kMaxCount);
    if (quantity > kQuietQuantity) {
        // The copies of a record's label are the record's: the question
        // names it, as the end of a run over records does.
        const QString record = PrintsRecord() ? g_DatabaseLink.GetRecordName() : QString();
        const QString text = record.isEmpty()
            ? FormatResString(63441, { QString::number(quantity) })
            : overMost && form.ofRecord ? FormatResString(65404, { QString::number(quantity), record, quantityText.trimmed() })
                       : FormatResString(65343, { QString::number(quantity), record });
        if (ShowMessage({ 63441, text, MB_YESNO | MB_ICONQUESTION, 63441 }) != IDYES) {
            m_withheld = Withheld::kNotConfirmed;
            m_withheldQuantity = quantity;
            return false;
        }
    }
    // A batch typed into the field counts as one chosen from its list.
    if (batch != g_BatchQuantity)
        SetBatchQuantity(batch, QString::number(batch));

    const CPictureWork pictures(&CImage::ReportUnreadablePictures);
    BeginReport();
    UpdateBusyCount(false);
    // A run of its own counts its labels; inside a run over records the
    // records' progress stands.
    const bool ownProgress = !m_progress;
    if (ownProgress) {
        BeginProgress(kRunCaption, batch, kProgressDelay);
        m_progressByLabel = true;
    }
    const QString file = m_toFile ? (fileName.isEmpty() ? m_outputPath : fileName) : QString();
    const bool printed = PrintLabels(batch, quantity, file);
    UpdateRowCounter(batch, quantity);
    if (g_Printer.IsRowOpen()) {
        // The job stays open for the rest of the row.
        m_host->ShowRowOpen(true);
    } else {
        // A caller's batch keeps its one job open until its EndBatch.
        if (!g_Printer.m_batch)
            g_Printer.EndJob();
        // A batch or a failure closes the row: none is waiting.
        m_placed = 0;
        m_host->ShowRowOpen(false);
    }
    m_host->ShowRowCounter();
    if (ownProgress) {
        EndProgress();
        // The pane took no focus while the progress window disabled it: the
        // field takes the keys again now, and after a message that follows.
        m_host->FocusFirstLine();
    }
    UpdateBusyCount(true);
    EndReport();
    return printed;
}

void CPrintRun::PrintAllRecords()
{
    // The records of the file as it is now, and of a search typed just
    // before in them, are the ones to print.
    if (!CheckSourceRead() || !m_host->MakePendingSearch())
        return;
    const int count = g_DatabaseLink.HasRecordset() ? g_DatabaseLink.GetRecordCount() : 0;
    if (count <= 0)
        return;
    // Fields that the source lacks are named once, before anything prints.
    if (!CheckSourceFields())
        return;
    if (count > 1) {
        const QString text = FormatResString(63440, { QString::number(count) });
        if (ShowMessage({ 63440, text, MB_YESNO | MB_ICONQUESTION, 63440 }) != IDYES)
            return;
        BeginProgress(63460, count, 0);
    }
    if (!AskOutputFile() || !g_DatabaseLink.MoveFirst()) {
        EndProgress();
        return;
    }
    // The records of the run by their place in the data source, whatever
    // they are sorted by, filter or not; one the link cannot place, by its
    // place in the run.
    std::vector<int> places(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int place = g_DatabaseLink.GetSourcePlaceAt(i + 1);
        places[size_t(i)] = place > 0 ? place : i + 1;
    }

    // The pictures that a refused record's message named are not named again
    // when the run ends; those that failed on a record that printed are.
    QSet<QString> namedPictures;
    // Each record is a label run of its own and gets an allowance of its own
    // for its pictures; the files that failed fail again unread over all of
    // them, and one Cancel ends them all.
    CPictureWork pictures([&namedPictures](const QList<CPictureWork::Unreadable>& files) {
        QList<CPictureWork::Unreadable> left;
        for (const CPictureWork::Unreadable& file : files)
            if (!namedPictures.contains(file.name))
                left.append(file);
        CImage::ReportUnreadablePictures(left);
    });
    BeginReport();
    UpdateBusyCount(false);
    // A file a record: each is still renamed into place once whole, and all
    // are brought to the disk together when the run ends, before it says how
    // it went, rather than the disk's wait paid for every record.
    CSyncBatch fileSync;
    if (m_toFile)
        g_Printer.SetFileSyncBatch(&fileSync);
    m_overRecords = true;
    const bool oneAcross = RunColumns() <= 1;
    bool jobOpenedHere = false;
    bool ended = true;
    // The first job that goes out carries the printer's set-up block: the
    // skip flag is set once a record has placed a label.
    bool setupSent = false;
    int printedRecords = 0;
    // The records that did not go out, in the order of the run, and the
    // first record the run did not come to an end with.
    QStringList missed;
    int next = 0;
    // The records that went out with an empty value counted as 0.
    QStringList countedZero;
    // The reasons of refusal the operator let the run refuse without asking
    // again: a long source with one bad column asks once, not per record.
    QSet<QString> refusedUnasked;
    for (int i = 0;; ++i) {
        if (StopRequested())
            break;
        if (!(m_toFile && jobOpenedHere) && !g_Printer.IsRowOpen() && i % kRecordsPerJob == 0) {
            if (!g_Printer.StartJob(m_document, m_toFile ? m_outputPath : QString())) {
                ended = false;
                break;
            }
            jobOpenedHere = true;
        }
        pictures.RenewAllowance();
        const qsizetype unreadableBefore = pictures.UnreadableFiles().size();
        OnRecordChanged(false);
        if (pictures.Cancelled()) {
            Cancel();
            break;
        }
        if (g_DatabaseLink.m_textDriverWarning && AskTextDriverWarning() == IDCANCEL) {
            m_cancelled = true;
            break;
        }
        if (m_progress)
            m_progress->StepIt();
        g_Printer.m_skipSetup = setupSent ? 1 : 0;
        m_recordRefused = false;
        m_refusals.clear();
        m_refusalKind.clear();
        const qint64 placedBefore = m_labelsPlaced;
        const bool printed = PrintRun(m_toFile && count > 1 ? RecordFileName(m_outputPath, i) : QString());
        if (m_labelsPlaced > placedBefore)
            setupSent = true;
        // Named only where something is said of it: most records print.
        const auto record = [&] { return RecordName(i < count ? places[size_t(i)] : i + 1); };
        if (printed) {
            ++printedRecords;
            const QStringList zeros = EmptyCountedAsZero();
            const QString name = zeros.isEmpty() ? QString() : record();
            for (const QString& value : zeros)
                countedZero.append(FormatResString(65347, { name, value }));
        }
        // A printer that failed fails the next record as well: the run ends.
        // So does one whose choice the operator cancelled, which says nothing.
        const bool failed = !printed && !m_recordRefused && m_withheld == Withheld::kNone;
        if (failed || !g_Printer.GetHeldError().isEmpty() || m_stopped) {
            // The record the printer failed on is among those not reached.
            if (printed)
                next = i + 1;
            break;
        }
        next = i + 1;
        if (m_recordRefused) {
            // Why, in the words of its first line: a record refused for a
            // reason asked about before is named here alone.
            const QString name = record();
            const QString why = m_refusals.isEmpty() ? QString() : m_refusals.first().section(QLatin1Char('\n'), 0, 0);
            missed.append(why.isEmpty() ? FormatResString(65306, { name }) : FormatResString(65353, { name, why }));
            if (!refusedUnasked.contains(m_refusalKind)) {
                const QList<CPictureWork::Unreadable>& unreadable = pictures.UnreadableFiles();
                for (qsizetype k = unreadableBefore; k < unreadable.size(); ++k)
                    namedPictures.insert(unreadable[k].name);
                // The last record has no next one to go on to.
                const bool last = i + 1 >= count;
                const int id = last ? 64213 : 64210;
                const QString text = FormatResString(id, { name, m_refusals.join(QLatin1String("\n\n")) });
                if (ShowMessage({ id, text, (last ? MB_OK : MB_YESNO) | MB_ICONWARNING, id }) != (last ? IDOK : IDYES))
                    break;
                refusedUnasked.insert(m_refusalKind);
            }
        } else if (m_withheld == Withheld::kNotConfirmed) {
            missed.append(FormatResString(65307, { record(), QString::number(m_withheldQuantity) }));
        } else if (m_withheld == Withheld::kNoCopies) {
            missed.append(FormatResString(65308, { record(), m_withheldText }));
        } else if (m_withheld == Withheld::kNoCount) {
            missed.append(FormatResString(65400, { record(), m_withheldText }));
        }
        if (!m_toFile && oneAcross && jobOpenedHere && (i + 1) % kRecordsPerJob == 0) {
            if (!g_Printer.EndJob()) {
                ended = false;
                break;
            }
            jobOpenedHere = false;
        }
        if (!g_DatabaseLink.MoveNext())
            break;
    }
    if (m_stopped)
        g_Printer.CancelJob();
    else if (ended && oneAcross && jobOpenedHere)
        ended = g_Printer.EndJob();
    g_Printer.SetFileSyncBatch(nullptr);
    if (int code = 0; !fileSync.Sync(&code))
        g_Printer.ReportSystemError(code);
    // However the run ended, the next print carries its set-up block.
    g_Printer.m_skipSetup = 0;
    if (ended && m_host->HasNavigator())
        m_host->ShowNavigatorRecord();
    EndProgress();
    // As after a run of its own: the pane took no focus while the progress
    // window showed.
    m_host->FocusFirstLine();
    UpdateBusyCount(true);
    m_overRecords = false;
    // What did not go out, when some record did not: how many went out, and
    // which did not and why. A run that stopped of itself before it dealt
    // with any record has nothing of its own to say: its message says why;
    // one the operator stopped names what is left to print.
    QString records;
    if (printedRecords < count && (printedRecords > 0 || !missed.isEmpty() || m_cancelled)) {
        QStringList lines = FirstLines(missed);
        lines.append(UnreachedRecords(places, next));
        records = FormatResString(
            64211, { QString::number(printedRecords), QString::number(count), lines.join(QLatin1Char('\n')) });
    }
    QString zeros;
    if (!countedZero.isEmpty())
        zeros = FormatResString(65348, { FirstLines(countedZero).join(QLatin1Char('\n')) });
    EndReport(records, zeros);
}

QStringList CPrintRun::UnreachedRecords(const std::vector<int>& places, int first)
{
    // The places of the records not reached, as ranges in the source's order.
    std::vector<int> left(places.begin() + std::clamp<qsizetype>(first, 0, qsizetype(places.size())), places.end());
    std::sort(left.begin(), left.end());
    QStringList lines;
    int named = 0;
    for (size_t k = 0; k < left.size();) {
        size_t end = k + 1;
        while (end < left.size() && left[end] == left[end - 1] + 1)
            ++end;
        if (lines.size() == kUnreachedRanges) {
            lines.append(FormatResString(65310, { QString::number(int(left.size()) - named) }));
            break;
        }
        const QString from = QString::number(left[k]);
        const QString records = end - k == 1
            ? FormatResString(65304, { from })
            : FormatResString(65305, { from, QString::number(left[end - 1]) });
        lines.append(FormatResString(65309, { records }));
        named += int(end - k);
        k = end;
    }
    return lines;
}

QString CPrintRun::RecordName(int place)
{
    // The current record, named as the source holds it; one the link
    // cannot name, by the place given.
    const QString name = g_DatabaseLink.GetRecordName();
    return name.isEmpty() ? FormatResString(65304, { QString::number(place) }) : name;
}

int CPrintRun::AskTextDriverWarning()
{
    const CPromptScope prompt;
    return WarnTextDriver(4);
}

bool CPrintRun::AskOutputFile()
{
    m_toFile = m_host->IsFileOutputChosen();
    if (!m_toFile)
        return true;
    const CPromptScope prompt;
    return g_Printer.AskOutputFile(m_outputPath);
}

void CPrintRun::RestartPrinting()
{
    const CPictureWork pictures(&CImage::ReportUnreadablePictures);
    if (g_Printer.IsJobOpen())
        g_Printer.EndJob();
    g_ElementList.LeavePrintMode();
    g_VariableList.EndPrint();
    if (m_host->HasNavigator())
        m_host->RefreshNavigator();
    // The source may have been read again, with other fields.
    if (IsLinked())
        g_DatabaseLink.SetUnreportedFields(MissingSourceFields());
    g_ElementList.EnterPrintMode();
    g_VariableList.BeginPrint();
    m_inPrintMode = true;
    m_host->LoadLines();
    m_host->StartFocusTimer();
}

void CPrintRun::SetBatchQuantity(int number, const QString& text)
{
    g_BatchQuantity = number > kMaxCount - 1 ? kMaxCount : number < 1 ? 1 : number;
    if (!g_VariableList.HasInternal())
        return;
    CVariable* variable = g_VariableList.FindVariable(kTypeInternal, QStringLiteral("BATCHQTY"));
    if (!variable)
        return;
    g_DataTree.HighlightDependants(variable, false);
    variable->SetInputValue(text, -1, QString(), 1);
    g_DataTree.PropagateVariable(variable);
}

int CPrintRun::RestartWithQuantity()
{
    RestartPrinting();
    ResetRowCounter();
    // The record's copies as a change of record puts them; 1 where they are
    // more than one print makes, or the record has none.
    RecordCopies copies;
    if (ReadRecordCopies(copies) && copies.count.Count() <= kMaxCount) {
        m_host->SetQuantityText(copies.shown, { copies.numbers, true, copies.refused });
        return int(copies.count.Count());
    }
    m_host->SetQuantityText(QStringLiteral("1"));
    return 1;
}

void CPrintRun::OnRecordChanged(bool show)
{
    m_host->ShowRecord(show);
    if (!m_host->HasPrintControl() || !IsLinked() || !g_DatabaseLink.HasRecordset())
        return;
    m_host->SetPrintButtonText(g_DatabaseLink.GetRecordCount() == m_recordCountAtStart);
    TakeRecordQuantity();
}

void CPrintRun::TakeRecordQuantity()
{
    if (!m_host->HasPrintControl())
        return;
    RecordCopies copies;
    if (ReadRecordCopies(copies)) {
        m_host->SetQuantityText(copies.shown, { copies.numbers, true, copies.refused });
        return;
    }
    // A record without copies of its own prints the quantity last shown,
    // which then is no record's.
    const Host::QuantityForm form = m_host->GetQuantityForm();
    if (form.ofRecord)
        m_host->SetQuantityText(m_host->GetQuantityText(), { form.numbers, false });
}

void CPrintRun::UpdateRowCounter(int batch, int quantity)
{
    const int across = RunColumns();
    if (across <= 1)
        return;
    const qint64 placed = qint64(m_placed) + qint64(batch) * quantity;
    m_rows += int(placed / across);
    m_placed = int(placed % across);
}

void CPrintRun::ResetRowCounter()
{
    m_placed = 0;
    m_rows = 0;
}

void CPrintRun::UpdateBusyCount(bool done)
{
    if (!done)
        ++m_busy;
    else if (m_busy > 0 && --m_busy == 0)
        m_host->PrintingEnded();
}

void CPrintRun::BeginReport()
{
    if (m_reportDepth++ > 0)
        return;
    m_cancelled = false;
    m_stopped = false;
    g_Printer.ResetLabelsOut();
    g_Printer.HoldErrorReport(true);
    m_waitControl = std::make_unique<Spooler::WaitControl>();
    m_waitControl->LetInputThrough(m_progress && m_progress->HasWindow());
}

void CPrintRun::EndReport(const QString& records, const QString& zeros)
{
    if (--m_reportDepth > 0)
        return;
    m_waitControl.reset();
    const QString failure = g_Printer.GetHeldError();
    g_Printer.HoldErrorReport(false);
    // What a run over records did not print, and what it printed counting an
    // empty value as 0, go into its one message.
    QStringList parts;
    for (const QString& part : { records, zeros })
        if (!part.isEmpty())
            parts << part;
    if (failure.isEmpty() && !m_cancelled) {
        if (!parts.isEmpty()) {
            const int id = records.isEmpty() ? 65348 : 64211;
            ShowMessage({ id, parts.join(QStringLiteral("\n\n")), MB_OK | MB_ICONWARNING, id });
        }
        return;
    }
    // A wait the operator stopped fails as well: the Cancel is the reason.
    const QString reason = m_cancelled ? LoadResString(65301) : failure;
    const QString labelsOut = QString::number(g_Printer.GetLabelsOut());
    QString text = FormatResString(65300, { reason, labelsOut });
    if (!parts.isEmpty())
        text += QStringLiteral("\n\n") + parts.join(QStringLiteral("\n\n"));
    // Whoever started the program to print hears what the cancelled run did.
    if (m_cancelled) {
        QString report = FormatResString(65344, { labelsOut });
        if (!records.isEmpty())
            report += QStringLiteral("\n\n") + records;
        g_Printer.NoteRunCancelled(report);
    }
    ShowMessage({ 65300, text, MB_OK | MB_ICONWARNING, 65300 });
    m_cancelled = false;
    m_stopped = false;
}

bool CPrintRun::CheckSourceFields()
{
    const QStringList fields = LabelFields();
    if (fields.isEmpty())
        return true;
    QStringList missing = g_DatabaseLink.MissingFields(fields);
    g_DatabaseLink.SetUnreportedFields(missing);
    if (missing.isEmpty())
        return true;
    missing.sort(Qt::CaseInsensitive);
    if (missing == m_acceptedMissing)
        return true;
    const QString source = g_DatabaseLink.GetSourceName();
    const QString named = missing.join(QLatin1Char('\n'));
    // Not one field to print: nothing would be printed but the fixed part.
    if (missing.size() == fields.size()) {
        ShowMessage({ 65351, FormatResString(65351, { source, named }), MB_OK | MB_ICONERROR, 65351 });
        return false;
    }
    if (ShowMessage({ 65352, FormatResString(65352, { source, named }), MB_YESNO | MB_ICONWARNING, 65352 }) != IDYES)
        return false;
    m_acceptedMissing = missing;
    return true;
}

bool CPrintRun::CheckSourceRead(bool* recordLost)
{
    if (recordLost)
        *recordLost = false;
    if (m_busy > 0 || g_DatabaseLink.m_mode != 0)
        return true;
    QStringList why;
    bool kept = true;
    const bool readAgain = g_DatabaseLink.RereadChangedSource(&why, &kept);
    const bool stale = g_DatabaseLink.IsSourceStale();
    if (readAgain) {
        m_sourceReadAgain = true;
        // The new reading may lack fields the last one had: they are named
        // by the print, not by each read of the record.
        g_DatabaseLink.SetUnreportedFields(MissingSourceFields());
        OnRecordChanged(true);
    }
    if (readAgain || stale)
        m_host->ShowSourceState();
    if (stale) {
        if (why.isEmpty())
            why << LoadResString(65454);
        ShowMessage({ 65450, FormatResString(65450, { g_DatabaseLink.GetSourceName(), why.join(QStringLiteral("\n\n")) }),
            MB_OK | MB_ICONERROR, 65450 });
        return false;
    }
    if (recordLost)
        *recordLost = readAgain && !kept;
    return true;
}

void CPrintRun::Cancel()
{
    m_cancelled = true;
    m_stopped = true;
    if (m_waitControl)
        m_waitControl->Cancel();
}

void CPrintRun::BeginProgress(int captionId, int range, int delay)
{
    m_progress = std::make_unique<CProgressDialog>(captionId);
    m_progress->SetRange(0, range);
    m_progress->SetStep(1);
    m_progress->SetCancel([this] { Cancel(); });
    // Once the window shows, it takes the input while the run waits for the
    // printer. It comes while the run handles its events (a wait for the
    // printer, between labels), and never over a message the run shows: it
    // waits for the answer.
    m_progress->SetOnShown([this] {
        if (m_waitControl)
            m_waitControl->LetInputThrough(true);
    });
    m_progress->CreateAfter(delay);
}

void CPrintRun::EndProgress()
{
    m_progress.reset();
    m_progressByLabel = false;
    if (m_waitControl)
        m_waitControl->LetInputThrough(false);
}

bool CPrintRun::StopRequested()
{
    // The labels are made on this thread: the events that came meanwhile are
    // handled between them, input only once the progress window takes it.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()
        && (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= kEventInterval)) {
        const bool input = m_progress && m_progress->HasWindow();
        QCoreApplication::processEvents(input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        m_sinceEvents.start();
    }
    return m_stopped;
}
