#include "printing/Printer.h"

#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "printing/PrintLog.h"

#include <algorithm>
#include <charconv>


namespace
{

int Columns()
{
    return std::max(g_Paper.m_current.columns, 1);
}

// ZPL lines built on the stack, without a string per command: every label
// writes several of them.
class ZplLines
{
public:
    ZplLines& operator<<(const char* text)
    {
        while (*text && m_size < kCapacity)
            m_data[m_size++] = *text++;
        return *this;
    }
    ZplLines& operator<<(char c)
    {
        if (c && m_size < kCapacity)
            m_data[m_size++] = c;
        return *this;
    }
    ZplLines& operator<<(int value)
    {
        m_size = int(std::to_chars(m_data + m_size, m_data + kCapacity, value).ptr - m_data);
        return *this;
    }
    // Ends the line with CR LF.
    ZplLines& End() { return *this << "\r\n"; }
    bool WriteTo(CPrinter& printer) const { return printer.WriteBytes(m_data, m_size); }

private:
    static constexpr int kCapacity = 160;
    char m_data[kCapacity];
    int m_size = 0;
};

char IssueLetter(int issueMode)
{
    static const char kLetters[] = "TRPCA";
    return issueMode >= 0 && issueMode < 5 ? kLetters[issueMode] : 0;
}

} // namespace

QPoint CPrinter::ToLabelDots(int x, int y) const
{
    const tagPAPERINFO& stock = g_Paper.m_current;
    x += stock.leftMargin;
    const int column = m_labelCount % Columns();
    if (column != 0)
        x += column * stock.horizontalPitch;
    return ToDots(x, y);
}

bool CPrinter::OpenJob(const CSignData* document, const QString& outputFile)
{
    // The printer reports its own failure to open; a printer choice the
    // operator cancels is not an error to show.
    if (!OpenPrinter())
        return false;
    SetJobDocument(document ? document->GetTitle() : QString(), outputFile);
    g_PrintLog.BeginJob(document, m_toFile);
    m_labelCount = 0;
    m_jobOpen = 1;
    m_jobRunsOut = 0;
    m_jobCopiesOut = 0;
    return true;
}

bool CPrinter::StartJob(const CSignData* document, const QString& outputFile)
{
    return OpenJob(document, outputFile);
}

bool CPrinter::FailJob()
{
    const bool wasOpen = m_jobOpen != 0;
    ReportSystemError(Spooler::LastError());
    // The report closed the printer, which cancelled the document: what it
    // held never prints.
    EndDocPrinter();
    DropDocument(wasOpen);
    return false;
}

void CPrinter::CancelJob()
{
    if (!m_jobOpen)
        return;
    if (m_handle)
        m_handle->CancelDoc();
    m_labelCount = 0;
    m_jobOpen = 0;
    DropDocument(true);
}

void CPrinter::DropDocument(bool wasOpen)
{
    m_labelsInDoc = 0;
    m_runsInDoc = 0;
    // The labels that went out before are the job's record.
    if (wasOpen && m_jobRunsOut > 0) {
        g_PrintLog.SetQuantity(m_jobRunsOut, m_jobCopiesOut);
        g_PrintLog.Append();
    }
}

bool CPrinter::EndDocument()
{
    if (!EndDocPrinter())
        return false;
    if (m_labelsInDoc > 0) {
        m_printedAny = true;
        m_lastOutputFailed = false;
        m_lastRunCancelled = false;
        m_lastRunReport.clear();
    }
    m_labelsOut += m_labelsInDoc;
    m_jobRunsOut += m_runsInDoc;
    if (m_runsInDoc > 0)
        m_jobCopiesOut = m_copiesInDoc;
    m_labelsInDoc = 0;
    m_runsInDoc = 0;
    return true;
}

bool CPrinter::PrintLabel(const CSignData* document, int quantity, const QString& outputFile)
{
    const tagPAPERINFO& stock = g_Paper.m_current;
    const int columns = Columns();
    const bool memoryMode = g_ZPLMemoryMode != 0 && columns <= 1;
    // On stock with columns every copy takes a place in the row of its own;
    // on one column the copies go into "^PQ".
    const int passes = columns >= 2 ? quantity : 1;

    for (int i = 0; i < passes; ++i) {
        if (!m_jobOpen && !OpenJob(document, outputFile))
            return false;

        if (m_labelCount % columns == 0) {
            if ((m_labelCount == 0 || (!m_toFile && !m_batch)) && !StartDocPrinter())
                return FailJob();
            if (m_labelCount == 0 && m_skipSetup == 0 && !WriteSetup())
                return FailJob();
            ZplLines header;
            header << "^XA";
            header.End() << "^MM" << IssueLetter(m_settings.issueMode);
            header.End() << "^PW" << ToDots(g_Paper.GetMediaWidth(), 0).x();
            if (stock.gapType != 2)
                header.End() << "^LL" << ToDots(0, stock.height).y();
            header.End() << "^LS" << ToDots(m_settings.printOffsetX, 0).x();
            if (!header.End().WriteTo(*this))
                return FailJob();

            if (!memoryMode || m_labelCount == 0) {
                if (g_ElementList.CountFixedElements() > 0) {
                    const int placed = m_labelCount;
                    // The fixed part goes into every column of the row, so
                    // that a row closed early still carries it.
                    for (int c = 0; c < columns; ++c) {
                        m_labelCount = c;
                        if (!g_ElementList.PrintElements(1, 0)) {
                            m_labelCount = placed;
                            return FailJob();
                        }
                    }
                    m_labelCount = placed;
                } else if (!WriteLine("^FT0,0^AAN,9,5^FD    ^FS")) {
                    return FailJob();
                }
            }
        }
        if (memoryMode) {
            if (m_labelCount == 0 && (!WriteLine("^ISR:OVLABEL.GRF,N") || !WriteLine("^XZ") || !WriteLine("^XA")))
                return FailJob();
            static constexpr char kRecall[] = "^ILR:OVLABEL.GRF^FS\r\n";
            if (!WriteBytes(kRecall, sizeof kRecall - 1))
                return FailJob();
        }

        if (!g_ElementList.PrintElements(2, 0))
            return FailJob();
        m_labelsInDoc += columns >= 2 ? 1 : quantity;
        if (i == passes - 1) {
            ++m_runsInDoc;
            m_copiesInDoc = quantity;
        }
        if (!WriteQuantity(quantity, false))
            return FailJob();
        ++m_labelCount;
    }
    // Outside a batch the label's bytes leave the program now, so that a
    // failure is met at the label that meets it; a batch, which is one
    // document that goes out whole or not at all, hands them on in blocks.
    if (!m_batch && m_handle && m_handle->IsDocOpen() && !m_handle->Flush())
        return FailJob();
    g_PrintLog.AddQuantity(quantity);
    return true;
}

bool CPrinter::WriteQuantity(int quantity, bool force)
{
    const int columns = Columns();
    const tagPRINTERSETTINGS& s = m_settings;
    const char cut = (s.issueMode == 3 || s.issueMode == 4) && s.pauseAfterCut == 0 ? 'Y' : 'N';
    if (!force && columns >= 2 && (m_labelCount + 1) % columns != 0)
        return true;

    ZplLines lines;
    if (columns >= 2) {
        const int row = m_labelCount / columns + 1;
        lines << "^PQ1";
        if (s.cutInterval > 0 && row % s.cutInterval == 0)
            lines << ",1,1," << cut;
    } else {
        lines << "^PQ" << quantity << ',' << s.cutInterval << ",1," << cut;
    }
    lines.End() << "^XZ";
    if (!lines.End().WriteTo(*this))
        return false;
    if (!force && (m_toFile || m_batch))
        return true;
    return EndDocument();
}

bool CPrinter::EndJob()
{
    // A job already closed (by the run that printed it, or by a failure) was
    // logged then; the printer may be closed.
    if (!m_jobOpen)
        return true;
    const int columns = Columns();
    bool ended = true;
    if (columns >= 2 && m_labelCount % columns != 0) {
        // The unused places of the row carry only the fixed part.
        m_labelCount = 0;
        ended = WriteQuantity(1, true);
    } else if ((m_toFile || m_batch) && m_handle && m_handle->IsDocOpen()) {
        ended = EndDocument();
    }
    // Ending the document is where a file is completed or a batch handed to
    // the spooler: a failure there is the job's failure and is told.
    if (!ended)
        return FailJob();
    m_labelCount = 0;
    m_jobOpen = 0;
    m_batch = false;
    g_PrintLog.Append();
    return true;
}

bool CPrinter::BeginBatch()
{
    const bool ended = m_jobOpen ? EndJob() : true;
    m_batch = true;
    return ended;
}

bool CPrinter::EndBatch()
{
    const bool ended = m_jobOpen ? EndJob() : true;
    m_batch = false;
    return ended;
}

bool CPrinter::IsRowOpen() const
{
    return m_jobOpen && !m_batch && m_labelCount % Columns() != 0;
}
