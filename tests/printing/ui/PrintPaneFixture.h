#pragma once

#include <QFile>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>

#include <vector>

#include "app/core/Quorvane.h"
#include "platform/ZipWriter.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"
#include "tests/printing/PrintJobFixture.h"
#include "variables/DataTree.h"
#include "variables/VariableList.h"

// The print pane on the private queue, made as the frame makes it. The main
// window's commands are recorded; the pane, the panel makers and the label's
// variables are gone after each test.
class PrintPaneFixture : public PrintJobTest
{
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        SetMainWindowCommandSender([this](int command) {
            m_commands.push_back(command);
            return true;
        });
    }
    void TearDown() override
    {
        ReleasePane();
        CQuorvane::m_printMode = false;
        PrintJobTest::TearDown();
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
    }
    // Deletes the pane without a word.
    void DeletePane()
    {
        MessageRecorder quiet;
        delete m_view;
        m_view = nullptr;
    }
    // Deletes the pane and takes back the panel makers and the command sender.
    void ReleasePane()
    {
        DeletePane();
        CPrintView::SetDataPanelMaker(nullptr);
        CPrintView::SetNavigatorMaker(nullptr);
        SetMainWindowCommandSender(nullptr);
    }

    // The pane made, put in place and given its second update.
    CPrintView* OpenPane(int width, int height)
    {
        g_DataTree.Rebuild();
        m_view = new CPrintView(nullptr, &m_doc);
        m_view->resize(width, height);
        m_view->OnInitialUpdate();
        m_view->OnInitialUpdate();
        return m_view;
    }
    static CText* AddText(int y, int sourceKind, const QString& name, const QString& source = QString())
    {
        return AddPrinterText(y, sourceKind, name, source);
    }
    // Prints from the print control as the operator does.
    void Print(const char* quantity)
    {
        m_view->GetPrintCtrl()->SetQuantityText(QLatin1String(quantity));
        m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("32807"))->click();
    }

    CPrintView* m_view = nullptr;
    std::vector<int> m_commands;
};

// An Excel workbook of one sheet "Items" whose sheet part is the XML given;
// an empty path when it cannot be written.
inline QString WriteItemsSheet(const QTemporaryDir& dir, const QString& sheet)
{
    const std::pair<const char*, QString> parts[] = {
        { "[Content_Types].xml",
            QStringLiteral("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>") },
        { "xl/workbook.xml",
            QStringLiteral("<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                           "<sheet name=\"Items\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>") },
        { "xl/_rels/workbook.xml.rels",
            QStringLiteral("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>") },
        { "xl/worksheets/sheet1.xml", sheet },
    };
    CZipWriter zip;
    const QString path = dir.filePath(QStringLiteral("items.xlsx"));
    if (!zip.Open(path))
        return QString();
    int n = 0;
    for (const auto& [name, text] : parts) {
        const QString part = dir.filePath(QStringLiteral("part%1.xml").arg(n++));
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            return QString();
        file.close();
        if (!zip.AddFile(part, QLatin1String(name)))
            return QString();
    }
    return zip.Commit() ? path : QString();
}
