#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "platform/NumberForms.h"

class CProgressDialog;
class CSignData;
namespace Spooler
{
class WaitControl;
}

// A number the operator types into the quantity, batch or record-number field,
// read as a count (NumberForms::ReadCount): a text without digits, and a
// number that is no whole count, count as 0. Held within the range of an int.
int ReadFieldNumber(const QString& text);

// How the print pane's quantity field writes its numbers. What the operator
// types is read as this session writes numbers; a record's copies that the
// field takes keep the form of their source, and stay the record's (named
// with it when they print nothing), until the operator edits the field.
struct QuantityForm {
    NumberForms::NumberSource numbers;
    bool ofRecord = false;
    // The record's value is one its column's type does not take: no count.
    bool refused = false;
};

// The output file of one record of an all-records run to a file: record 0
// goes to the chosen path itself, record i to "name(i).ext" in its folder,
// the name cut at its last dot ("a.b.prn" gives "a.b(1).prn").
QString RecordFileName(const QString& chosenPath, int record);

// The print run of the print pane, without widgets: the per-label loop, one
// run of batch x quantity labels, one label run per record, restarting and
// the row counter. The print pane drives it through its panels; tests and
// benchmarks drive it alone. Everything works on the process-wide label
// (g_ElementList, g_VariableList, g_Printer, g_DatabaseLink).
//
// A run cut short by the printer or by the operator ends with one message
// (65300) that names the reason and how many labels went out; the print log
// holds what went out.
//
// While a run waits for the printer the program goes on painting its windows.
// A run of the print control that lasts longer than a moment shows a progress
// window with Cancel (a run over records shows it at once); until then no
// input reaches the program, and from then on only the progress window takes
// it.
class CPrintRun
{
public:
    // How long a run of the print control goes before its progress window shows (ms).
    static constexpr int kProgressDelay = 500;

    // What the run needs of the pane and its panels. The defaults are a pane
    // without widgets: quantity and batch fields that hold texts, output to
    // the printer, and no data-entry panel or record navigator.
    class Host
    {
    public:
        virtual ~Host() = default;

        using QuantityForm = ::QuantityForm;
        // The print control's fields.
        virtual QString GetQuantityText() const { return m_quantityText; }
        // The field takes the text in that form: by default as the operator
        // types it.
        virtual void SetQuantityText(const QString& text, const QuantityForm& form = {})
        {
            m_quantityText = text;
            m_quantityForm = form;
            m_formText = text;
        }
        // Without widgets, a text given to m_quantityText is the operator's.
        virtual QuantityForm GetQuantityForm() const
        {
            return m_quantityText == m_formText ? m_quantityForm : QuantityForm();
        }
        virtual QString GetBatchText() const { return m_batchText; }
        // The output list: entry 1 ("Printer file") chosen.
        virtual bool IsFileOutputChosen() const { return m_fileOutput; }
        virtual bool HasPrintControl() const { return true; }
        // Caption of the print-all button: the record source holds as many
        // records as when the pane opened.
        virtual void SetPrintButtonText(bool /*sameCount*/) { }
        // After a run: a row of labels across is left open (the close button
        // blinks) or not; then the row counter is shown again.
        virtual void ShowRowOpen(bool /*open*/) { }
        virtual void ShowRowCounter() { }

        // The data-entry panel.
        virtual void AdvanceDataPanel() { }
        // Before a run: the data-entry panel's pending refreshes are done.
        virtual void CommitDataEntry() { }
        // After a run: where the operator's next keys go (the search box over
        // records, else the first line that takes keys).
        virtual void FocusFirstLine() { }
        virtual void ShowRecord(bool /*show*/) { }
        virtual void LoadLines() { }
        // The record navigator.
        virtual bool HasNavigator() const { return false; }
        // Before a print: a search typed in the navigator that its timer has
        // not made yet is made now, so that the record printed is the one
        // typed (a code scanned with its Enter); false when it found none,
        // which the navigator has said.
        virtual bool MakePendingSearch() { return true; }
        // A search typed that the navigator has not made yet.
        virtual bool HasPendingSearch() const { return false; }
        virtual void RefreshNavigator() { }
        // The source was read again before a print, or found stale: the
        // navigator shows which.
        virtual void ShowSourceState() { }
        virtual void ShowNavigatorRecord() { }
        // The pane's first-focus timer.
        virtual void StartFocusTimer() { }
        // No run is in progress any more: the busy count is back at 0.
        virtual void PrintingEnded() { }

        QString m_quantityText = QStringLiteral("1");
        QuantityForm m_quantityForm;
        QString m_formText = m_quantityText;
        QString m_batchText = QStringLiteral("1");
        bool m_fileOutput = false;
    };

    // The document whose title names the jobs; the host answers for the pane
    // (none: the defaults).
    explicit CPrintRun(const CSignData* document, Host* host = nullptr);
    // Leaves print mode when the run is still in it.
    ~CPrintRun();
    CPrintRun(const CPrintRun&) = delete;
    CPrintRun& operator=(const CPrintRun&) = delete;

    Host& GetHost() const { return *m_host; }

    // Print mode of the label: elements in print mode, variables between
    // BeginPrint and EndPrint. Entering twice or leaving twice does nothing
    // more; leaving ends an open job first (an open row is completed).
    void EnterPrintMode();
    void LeavePrintMode();
    bool IsInPrintMode() const { return m_inPrintMode; }

    // The labels of one run: batch different labels of quantity copies each,
    // every label prepared by the elements and the variables before it is
    // printed and advanced after it, also after a failure, which ends the run.
    // Answers whether every label was printed.
    bool PrintLabels(int batch, int quantity, const QString& fileName);
    // One run from the fields: the quantity and the batch as typed (question
    // 63441 above 10 copies), the job kept open for an open row or ended.
    // A quantity that is the record's copies is read in their source's form;
    // where they print nothing (no whole count, 0, below nothing) a print of
    // the record says so with the record and its copies named (65405,
    // 65406), and a run over records skips it and names it at its end.
    // Answers whether labels were printed.
    bool PrintRun(const QString& fileName = QString());
    // One label run per record of the linked source (question 63440, progress
    // 63460); a job begins every 10 records; to a file, one file per record.
    // The first job that goes out carries the printer's set-up block, the
    // others not. A record whose label is refused (a value, a picture) gets
    // one message that names it and why, and asks whether the run goes on
    // (64210; the last record only says so, 64213); going on, the records
    // refused by the same element or variable for the same reason are not
    // asked about again. A run that did not print every record ends by
    // saying how many it printed and which it did not, and why: refused,
    // skipped at its copies, or not reached once printing stopped (64211;
    // within the message of a run stopped by the printer or the operator,
    // 65300, also when the operator stopped it before its first record). The
    // records that printed a calculation counting an empty value as 0 are
    // named at its end as well (65348). A record is named by its place in
    // the data source and a field the operator can find it by
    // (CDatabaseLink::GetRecordName).
    void PrintAllRecords();
    // Before a print from a record source: the fields that the label prints
    // and the source does not have are named once. None found: nothing can
    // print (65351, false). Some: the operator prints without them or not
    // (65352); the answer to go on holds for the same fields until the pane
    // closes. Meanwhile their reads give empty texts without a report.
    bool CheckSourceFields();
    // Before every print from the label's outside source (Print, Print All
    // Records, the navigator's one label per record), outside a run in
    // progress, whose reading stands: a file changed since it was read is
    // read again first, and the pane shows the new reading, so that nothing
    // prints from a reading that no longer is the file's. A file that does
    // not read now prints nothing: one message names it and why (65450), and
    // the next print tries it again. *recordLost (when given) tells that the
    // file was read again and the record shown before is not in it.
    bool CheckSourceRead(bool* recordLost = nullptr);
    // The output: with "Printer file" chosen the save dialog asks for the
    // path (false when cancelled); otherwise true.
    bool AskOutputFile();
    // Ends the print mode of elements and variables and begins it again:
    // counters start afresh; an open row is completed.
    void RestartPrinting();
    // The batch quantity as a choice of the batch field sets it: clamped to
    // 1..9999, given to "BATCHQTY" with text as its value.
    void SetBatchQuantity(int number, const QString& text);
    // Finishing an open row (Cancel while a row is open) and Reset: printing
    // starts afresh, the quantity field goes back to the record's copies (as
    // TakeRecordQuantity puts them), or to 1 where they are more than one
    // print makes or the record has none, and the row counts to 0. Answers
    // the count the field now holds (0 for copies that are no whole count).
    int RestartWithQuantity();
    // The current record: shown (or only put into the data graph) by the
    // data-entry panel, its copy quantity into the quantity field.
    void OnRecordChanged(bool show);
    // When the label is linked to a record source and the current record has
    // copies, the quantity field takes them in the form of their source
    // (Host::QuantityForm): a whole count as its digits, any other as the
    // record writes it. A record without copies leaves the field's text,
    // which then is no record's.
    void TakeRecordQuantity();
    // The record count when the pane was set up, for the print-all caption.
    void SetRecordCountAtStart(int count) { m_recordCountAtStart = count; }
    int GetRecordCountAtStart() const { return m_recordCountAtStart; }

    // The row counter: labels placed in the open row, completed rows.
    void UpdateRowCounter(int batch, int quantity);
    void ResetRowCounter();
    int GetPlaced() const { return m_placed; }
    int GetRows() const { return m_rows; }

    // Above 0 while a run or an all-records operation is in progress; never
    // below 0. The host hears when it is back at 0.
    void UpdateBusyCount(bool done);
    int GetBusyCount() const { return m_busy; }

    // The operator's Cancel of the run in progress: no further label or
    // record is printed, a wait for the printer ends at once with its job
    // cancelled, and what the open job holds and has not gone out is dropped.
    void Cancel();
    // The run's progress window, or none (between runs, or before it shows).
    CProgressDialog* GetProgress() const { return m_progress.get(); }

    bool IsToFile() const { return m_toFile; }
    const QString& GetOutputPath() const { return m_outputPath; }

private:
    // The elements and the variables prepare the next label; over records a
    // refusal is held for the record's message.
    bool PrepareLabel();
    // The current record as the messages name it (64212), or by the place
    // given when the link cannot name it.
    static QString RecordName(int place);
    // The records of the run from first on, not reached: ranges of places.
    static QStringList UnreachedRecords(const std::vector<int>& places, int first);
    // The warning before a record with long texts of a text source.
    static int AskTextDriverWarning();
    // The report of a run: held by the outermost run, shown when it ends.
    void BeginReport();
    // The outermost run shows why it stopped, when it did, and what a run
    // over records did not print (the records' part, or empty) and printed
    // counting an empty value as 0 (zeros). A run the operator cancelled
    // leaves its report with the printer (CPrinterBase::NoteRunCancelled).
    void EndReport(const QString& records = QString(), const QString& zeros = QString());
    // The progress of the outermost run, with its Cancel: made at once, its
    // window shown after the delay (0: at once), never over a message.
    void BeginProgress(int captionId, int range, int delay);
    void EndProgress();
    // Between labels and records: the events waiting (paint, the progress
    // window's Cancel) are handled now and then; answers whether the
    // operator stopped the run.
    bool StopRequested();

    const CSignData* m_document;
    Host* m_host;
    Host m_ownHost;
    bool m_inPrintMode = false;
    bool m_toFile = false;
    QString m_outputPath;
    int m_placed = 0;
    int m_rows = 0;
    int m_busy = 0;
    int m_recordCountAtStart = 0;
    int m_reportDepth = 0;
    int m_labelsBefore = 0;
    // The run ends with the message that the operator cancelled it.
    bool m_cancelled = false;
    // The operator's Cancel: no further label, the open job dropped.
    bool m_stopped = false;
    // A run over records is in progress; the current record's label was
    // refused, and why.
    bool m_overRecords = false;
    bool m_recordRefused = false;
    QStringList m_refusals;
    // Who refused the record and with which messages: records refused alike
    // are asked about once.
    QString m_refusalKind;
    // The fields missing from the source that the operator chose to print
    // without, sorted.
    QStringList m_acceptedMissing;
    // Why the last run printed nothing of its own accord: its quantity was
    // no number of copies, a record's copies were no whole count, or the
    // operator did not confirm it.
    enum class Withheld { kNone, kNoCopies, kNoCount, kNotConfirmed };
    Withheld m_withheld = Withheld::kNone;
    int m_withheldQuantity = 0;
    QString m_withheldText;
    // A print read the source again: its values are in the data graph only
    // while a record of it is current.
    bool m_sourceReadAgain = false;
    // Labels handed to the printer in this process; over records, a record
    // that placed one has sent the set-up block with its job.
    qint64 m_labelsPlaced = 0;
    std::unique_ptr<Spooler::WaitControl> m_waitControl;
    std::unique_ptr<CProgressDialog> m_progress;
    // The progress counts the labels of one run (else the records).
    bool m_progressByLabel = false;
    QElapsedTimer m_sinceEvents;
};
