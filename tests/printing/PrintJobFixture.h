#pragma once

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Line.h"
#include "model/LogFont.h"
#include "model/Paper.h"
#include "model/Region.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Profile.h"
#include "printing/PrintLog.h"
#include "printing/Printer.h"
#include "tests/common/PrinterText.h"
#include "tests/common/TestSupport.h"
#include "tests/printing/CupsTestServer.h"
#include "variables/Calculation.h"
#include "variables/Internal.h"
#include "variables/SerialNumStore.h"
#include "variables/VariableList.h"

// A text as a job's field holds it, in the printer's character set.
inline QString PrintedField(const QString& text)
{
    return QString::fromLatin1(CPrinter::EscapeFieldData(text, CPrinter::FindFreeEscapeChar(text)));
}

// The texts of the fields in printer bytes, in order, without the blank field
// that a job of a label without a fixed part writes of its own.
inline QStringList JobFields(const QByteArray& bytes)
{
    QStringList texts;
    static const QRegularExpression field(QStringLiteral("\\^FD([^\\^]*)\\^FS"));
    for (const auto& match : field.globalMatch(QString::fromLatin1(bytes)))
        if (!match.captured(1).trimmed().isEmpty())
            texts << match.captured(1);
    return texts;
}

// The process-wide printer on a private scheduler whose raw queue "LabelQueue"
// sends to a listener, with the model of the shipped definitions (203 dpi),
// a 100 mm by 80 mm gap stock with a 1 mm left margin, settings whose set-up
// block is kSetup, print logging off and a new document.
class PrintJobTest : public ::testing::Test
{
protected:
    static constexpr const char* kSetup
        = "^XA\r\n^SZ2\r\n^JMA\r\n^PMN\r\n^JZY\r\n^MTD\r\n^PMN\r\n^MNW\r\n^PR3,2,2\r\n^MMT\r\n~JSN\r\n~TA000\r\n"
          "~SD15^MD0\r\n^PON\r\n^LT0\r\n^LH0,0\r\n^MCY\r\n^JUS\r\n^LRN\r\n^CI0\r\n^XZ\r\n";

    void SetUp() override
    {
        ResetLabelState();
        if (!CupsTestServer::Installed())
            GTEST_SKIP() << "the CUPS scheduler is not installed";
        ASSERT_TRUE(m_listener.Start());
        std::vector<CupsTestServer::Queue> queues { { QStringLiteral("LabelQueue"), m_listener.Port() } };
        for (const QString& name : ExtraQueues())
            queues.push_back({ name, UnusedPort() });
        for (const CupsTestServer::Queue& queue : StateQueues())
            queues.push_back(queue);
        ASSERT_TRUE(m_server.Start(queues))
            << m_server.Error().toStdString();
        ASSERT_TRUE(CQuorvane::InstallDataFiles());
        ASSERT_GT(g_Printer.LoadPrinterDefinitions(QString(), false), 0);
        g_Printer.SelectModel(QString());
        ASSERT_TRUE(g_Printer.SetPrinterName(QStringLiteral("LabelQueue")));
        ASSERT_TRUE(g_Printer.OpenPrinter());
        ASSERT_EQ(g_Printer.GetDpiX(), 203);
        tagPRINTERSETTINGS settings;
        settings.printMethod = 0;
        settings.printSpeed = 1;
        g_Printer.GetSettings() = settings;
        g_Printer.m_batch = false;
        g_Printer.m_skipSetup = 0;
        g_ZPLMemoryMode = 1;
        tagPAPERINFO& stock = g_Paper.m_current;
        stock.width = 1000;
        stock.height = 800;
        stock.leftMargin = 10;
        Profile::RemoveAdminSection(QStringLiteral("Print Logging"));
        g_PrintLog.Close();
        g_PrintLog.LoadSettings();
        QFile::remove(CPrintLog::FilePath());
        m_doc.OnNewDocument();
        ASSERT_TRUE(m_dir.isValid());
    }

    void TearDown() override
    {
        if (g_Printer.IsJobOpen()) {
            MessageRecorder quiet;
            g_Printer.EndJob();
        }
        g_Printer.m_batch = false;
        g_Printer.m_skipSetup = 0;
        g_Printer.SetOrientation(1);
        g_Printer.ClosePrinter();
        g_PrintLog.Close();
        Profile::RemoveAdminSection(QStringLiteral("Print Logging"));
        g_ElementList.DeleteAll();
        m_server.Stop();
        m_listener.Stop();
    }

    // Further queues, whose printers are switched off.
    virtual QStringList ExtraQueues() const { return {}; }
    // Further queues in a state of their own (stopped, closed to jobs).
    virtual std::vector<CupsTestServer::Queue> StateQueues() const { return {}; }

    // A box of the fixed part: 20 mm by 10 mm, 0.5 mm outline.
    static CBox* AddBox(int x, int y, int w = 200, int h = 100)
    {
        auto* box = new CBox;
        box->m_lineWidth = 5;
        box->m_fill = false;
        box->SetRect(nullptr, CRect(x, y, x + w, y + h));
        g_ElementList.AddElement(box);
        return box;
    }
    // A reversing region: printed with the variable part.
    static CRegion* AddRegion(int left, int top, int right, int bottom)
    {
        auto* region = new CRegion;
        region->SetRect(0, left, top, right, bottom);
        g_ElementList.AddElement(region);
        return region;
    }

    // A calculation of that name: twice the value of the element named.
    static CCalculation* AddTwice(const QString& name, const QString& element)
    {
        auto* twice = static_cast<CCalculation*>(g_VariableList.CreateVariable(kTypeCalculation, name));
        twice->m_kind1 = CCalculation::kOperandElement;
        twice->m_source1 = element;
        twice->m_value2 = QStringLiteral("2");
        return twice;
    }
    // A text in the scalable printer font at (100, y), fed by a source. The
    // data graph knows an element by its name.
    static CText* AddPrinterText(int y, int sourceKind, const QString& name, const QString& source = QString())
    {
        CText* text = NewPrinterText(y, sourceKind, name, source);
        g_ElementList.AddElement(text);
        return text;
    }

    // No serial numbers kept, none on disk, one label a batch.
    static void ResetSerialNumbers()
    {
        g_SerialNumStore.RemoveAll();
        QFile::remove(CSerialNumStore::GetFilePath());
        g_BatchQuantity = 1;
    }

    // What the printer received, one entry per spooler document, once that
    // many have come (RawListener::Received).
    std::vector<QByteArray> Received(size_t documents, int timeoutMs = 60000)
    {
        return m_listener.Received(documents, timeoutMs);
    }

    // Bytes written by a writer into a document to a file.
    QByteArray Capture(const std::function<bool()>& writer)
    {
        const QString path = m_dir.filePath(QStringLiteral("capture.zpl"));
        g_Printer.SetJobDocument(QStringLiteral("Capture"), path);
        if (!g_Printer.StartDocPrinter())
            return "start failed";
        const bool ok = writer();
        g_Printer.EndDocPrinter();
        return ok ? ReadFileBytes(path) : QByteArray("write failed");
    }

    RawListener m_listener;
    CupsTestServer m_server;
    CSignData m_doc;
    QTemporaryDir m_dir;
};
