/*
 * Prints labels whose text comes from a stored macro script and checks the fields in the bytes
 * written to a file. A test stores the script, adds the texts and a CMacroScript variable with the
 * script's name, and then rebuilds g_DataTree, which has to come after them. Input values are set
 * after BeginPrint, and PrintOne takes one label through the passes.
 */
#include "tests/printing/PrintJobFixture.h"
#include "variables/DataTree.h"
#include "variables/MacroScript.h"
#include "variables/ScriptStore.h"
#include "variables/VariableList.h"

namespace {

CText* AddScriptText(const QString& name, int sourceKind, const QString& sourceName, int y)
{
    auto* text = new CText;
    CLogFont font;
    font.SetPrinterFont(QStringLiteral("0 : CG Triumvirate"), 120, -1);
    text->SetFont(nullptr, font);
    text->SetName(name);
    text->m_sourceKind = sourceKind;
    text->m_sourceName = sourceName;
    text->m_origin = {100, y};
    g_ElementList.AddElement(text);
    return text;
}

class MacroScriptPrintTest : public PrintJobTest {
protected:
    void TearDown() override
    {
        // The base class goes first: it ends an open job and deletes the elements before the
        // variables, graph and scripts behind them are cleared.
        PrintJobTest::TearDown();
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
        g_ScriptStore.RemoveAll();
    }
    // One label through the print passes, to a file; its fields.
    QStringList PrintOne(bool& printed)
    {
        const QString path = m_dir.filePath(QStringLiteral("label.prn"));
        // A file left by an earlier call would supply fields for a label that failed.
        QFile::remove(path);
        // The chain stops at the first failure, so PrintLabel does not run for a label that could
        // not be prepared. The advance calls and EndJob run either way.
        printed = g_ElementList.PrepareLabel() && g_VariableList.PrepareLabel()
                  && g_Printer.PrintLabel(&m_doc, 1, path);
        g_ElementList.AdvanceLabel();
        g_VariableList.AdvanceLabel();
        EXPECT_TRUE(g_Printer.EndJob());
        return JobFields(ReadFileBytes(path));
    }
};

} // namespace

TEST_F(MacroScriptPrintTest, TheScriptsResultIsPrintedInTheFieldItFeeds)
{
    g_ScriptStore.SetAt(QStringLiteral("PRICE"), QStringLiteral("RETURN \"EUR \" + STR$(QTY * 3)"));
    CText* qty = AddScriptText(QStringLiteral("Qty"), kSourceKeyboard, QString(), 100);
    AddScriptText(QStringLiteral("Price"), kSourceMacroScript, QStringLiteral("PRICE"), 300);
    g_VariableList.AddVariable(new CMacroScript(QStringLiteral("PRICE")));
    ASSERT_TRUE(g_DataTree.Rebuild());

    MessageRecorder messages;
    g_VariableList.BeginPrint();
    // The script reads the text "Qty" as QTY, and 14 * 3 gives the 42 expected below.
    g_DataTree.SetInputValue(qty, QStringLiteral("14"), kSourceKeyboard, QString(), 1);
    bool printed = false;
    EXPECT_EQ(PrintOne(printed), (QStringList{"14", "EUR 42"}));
    EXPECT_TRUE(printed);
    EXPECT_TRUE(messages.Empty());
    g_VariableList.EndPrint();
}

TEST_F(MacroScriptPrintTest, AScriptThatDoesNotCompileStopsTheLabel)
{
    g_ScriptStore.SetAt(QStringLiteral("BROKEN"), QStringLiteral("RETURN \"open"));
    AddScriptText(QStringLiteral("Out"), kSourceMacroScript, QStringLiteral("BROKEN"), 100);
    g_VariableList.AddVariable(new CMacroScript(QStringLiteral("BROKEN")));
    ASSERT_TRUE(g_DataTree.Rebuild());

    MessageRecorder messages;
    g_VariableList.BeginPrint();
    // Starts as true, so the false below can come from PrintOne alone.
    bool printed = true;
    EXPECT_TRUE(PrintOne(printed).isEmpty());
    EXPECT_FALSE(printed);
    EXPECT_EQ(messages.Ids(), std::vector<int>{64202});
    g_VariableList.EndPrint();
}
