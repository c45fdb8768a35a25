#include "printing/Printer.h"

#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "printing/PrintLog.h"

#include <algorithm>


namespace
{

int Columns()
{
    return std::max(g_Paper.m_current.columns, 1);
}

QByteArray Line(const char* format, int value)
{
    return QByteArray(format) + QByteArray::number(value);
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
    return true;
}

bool CPrinter::StartJob(const CSignData* document, const QString& outputFile)
{
    return OpenJob(document, outputFile);
}

bool CPrinter::FailJob()
{
    ReportSystemError(Spooler::LastError());
    EndDocPrinter();
    return false;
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
            const QByteArray issueLetter = ZplLetter("TRPCA", m_settings.issueMode).toLatin1();
            if (!WriteLine("^XA") || !WriteLine("^MM" + issueLetter)
                || !WriteLine(Line("^PW", ToDots(g_Paper.GetMediaWidth(), 0).x()))
                || (stock.gapType != 2 && !WriteLine(Line("^LL", ToDots(0, stock.height).y())))
                || !WriteLine(Line("^LS", ToDots(m_settings.printOffsetX, 0).x())))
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
            if (!WriteLine("^ILR:OVLABEL.GRF^FS"))
                return FailJob();
        }

        if (!g_ElementList.PrintElements(2, 0))
            return FailJob();
        if (!WriteQuantity(quantity, false))
            return FailJob();
        ++m_labelCount;
    }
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

    QByteArray line;
    if (columns >= 2) {
        const int row = m_labelCount / columns + 1;
        line = s.cutInterval > 0 && row % s.cutInterval == 0 ? QByteArray("^PQ1,1,1,") + cut : QByteArray("^PQ1");
    } else {
        line = Line("^PQ", quantity) + ',' + QByteArray::number(s.cutInterval) + ",1," + cut;
    }
    if (!WriteLine(line) || !WriteLine("^XZ"))
        return false;
    if (!force && (m_toFile || m_batch))
        return true;
    return EndDocPrinter();
}

bool CPrinter::EndJob()
{
    const int columns = Columns();
    bool ended = true;
    if (columns >= 2 && m_labelCount % columns != 0) {
        // The unused places of the row carry only the fixed part.
        m_labelCount = 0;
        ended = WriteQuantity(1, true);
    } else if ((m_toFile || m_batch) && m_handle && m_handle->IsDocOpen()) {
        ended = EndDocPrinter();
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
