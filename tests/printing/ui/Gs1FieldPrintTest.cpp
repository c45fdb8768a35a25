// A GS1 field is held to GS1's format of its AI. The label is set up as the
// operator sets it up: an SSCC text fed by a record or keyed in, GS1 data
// made in the GS1 data editor with AI (00) taken from that text, and a GS1
// symbol fed by the GS1 data. A value that is not an SSCC (18 digits, the
// last their check digit) is refused with the AI and its own value named (and
// the record, over all records) and is never encoded; one that is prints a
// symbol that a decoder of another make reads as the record's text.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "barcode/BarcodeFactory.h"
#include "barcode/GS1DataBar.h"
#include "barcode/Gs1Check.h"
#include "barcode/UccEanData.h"
#include "barcode/ui/UccEanDialog.h"
#include "app/ui/ListCtrlEx.h"
#include "database/ui/DbaseCtrl.h"
#include "printing/PrintRun.h"
#include "printing/ui/DataCtrl.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TextSource.h"
#include "tests/design/DesignTestSupport.h"
#include "tests/printing/ZplGraphicReader.h"
#include "tests/printing/ui/PrintPaneFixture.h"

namespace
{
// The records: an SSCC, one whose check digit is wrong, an empty one right
// after it, values of other forms, another SSCC.
const char* const kRecords[] = {
    "012345678123456788",
    "376123450000000017",
    "",
    "17.12.2026",
    "01234567812342",
    "0123456781234567",
    "ABCDEFGHIJKLMNOPQR",
    // Too long: read on, its last digits would scan as an AI of their own,
    // (90) without data.
    "89490200001234567890",
    "006141410000000012",
};
constexpr bool kPrints[] = { true, false, false, false, false, false, false, false, true };

class Gs1FieldPrintTest : public PrintPaneFixture
{
protected:
    void SetUp() override
    {
        PrintPaneFixture::SetUp();
        if (IsSkipped())
            return;
        InstallDataEntryPanel();
        InstallRecordNavigator();
        InstallBarcodeDialogs();
        // The run syncs its files when it ends: on a memory file system
        // that waits for no disk.
        ASSERT_TRUE(m_files.isValid());
        m_output = m_files.filePath(QStringLiteral("pallets.prn"));
        CPrinterBase::SetOutputFileDialog([this](QString& path) {
            path = m_output;
            return true;
        });
    }
    void TearDown() override
    {
        ReleasePane();
        CUccEanData::SetDialog(nullptr);
        CPrinterBase::SetOutputFileDialog(nullptr);
        g_DatabaseLink.Close();
        g_DatabaseLink.m_mode = -1;
        PrintPaneFixture::TearDown();
    }

    void LinkRecords()
    {
        QByteArray rows = "Pallet;SSCC\r\n";
        for (int i = 0; i < int(std::size(kRecords)); ++i)
            rows += "P" + QByteArray::number(i + 1) + ";" + kRecords[i] + "\r\n";
        const QString file = WriteFileBytes(m_dir.path(), QStringLiteral("pallets.csv"), rows);
        WriteFileBytes(m_dir.path(), QStringLiteral("SCHEMA.INI"),
            "[pallets.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nCol1=Pallet Text\r\nCol2=SSCC Text\r\n");
        ASSERT_NO_FATAL_FAILURE(LinkTextSource(file, true));
        ASSERT_EQ(g_DatabaseLink.OpenRecordset(), int(std::size(kRecords)));
    }

    // GS1 data of the one AI (00) whose field is the element's value, made
    // in the editor: Add, the AI double-clicked in the picker, the source
    // "Another element", the element chosen, OK.
    static CUccEanData* MakeSsccData(const QString& element)
    {
        auto* data = dynamic_cast<CUccEanData*>(g_VariableList.CreateVariable(kTypeUccEan, QStringLiteral("Pallet")));
        EXPECT_NE(data, nullptr);
        if (!data)
            return nullptr;
        WhenOpen([element](QWidget* w) {
            auto* editor = dynamic_cast<CUccEanDialog*>(w);
            ASSERT_NE(editor, nullptr);
            WhenOpen([](QWidget* p) {
                auto* picker = dynamic_cast<CUccAppIDDlg*>(p);
                ASSERT_NE(picker, nullptr);
                ASSERT_EQ(picker->m_list->GetItemText(0, 0), QStringLiteral("00"));
                const QPoint at = picker->m_list->visualItemRect(picker->m_list->topLevelItem(0)).center();
                QTest::mouseClick(picker->m_list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(picker->m_list->viewport(), Qt::LeftButton, {}, at);
            });
            QTest::mouseClick(editor->m_add, Qt::LeftButton);
            ChooseEntry(editor->m_source, 1);
            ChooseEntry(editor->m_element, editor->m_element->findText(element));
            QTest::mouseClick(editor->m_ok, Qt::LeftButton);
        });
        EXPECT_TRUE(data->CreateWithDialog(nullptr, -1));
        EXPECT_EQ(data->GetSubStrings().GetSize(), 1);
        g_DataTree.AddVariable(data, true);
        return data;
    }

    // A symbol of the symbology fed by the GS1 data; EAN-128, which older
    // labels hold, takes the record's field itself behind the AI as prefix.
    static CBarcode* AddSymbol(int symbology, const CUccEanData* data)
    {
        CBarcode* symbol = NewBarcodeOfSymbology(symbology);
        symbol->SetName(QStringLiteral("PalletCode"));
        symbol->m_barOrigin = QPoint(100, 250);
        if (auto* dataBar = dynamic_cast<CGS1DataBar*>(symbol))
            dataBar->SetDataBarType(CGS1DataBar::kExpanded - 1);
        if (data) {
            symbol->SetDataSource(kSourceGS1Data, data->GetName());
        } else {
            symbol->SetDataSource(kSourceDatabase, QStringLiteral("SSCC"));
            symbol->m_prefix = QStringLiteral("00");
        }
        g_ElementList.AddElement(symbol);
        return symbol;
    }

    // What each graphic of a job reads, on a page of its own.
    static QStringList ReadSymbols(const QByteArray& job)
    {
        QStringList read;
        for (const ZplReader::Graphic& graphic : ZplReader::ReadGraphics(job)) {
            const QImage page = ZplReader::Compose({ graphic }, QSize(800, 640));
            QString text = DecodeWithZbar(page);
            if (text.isEmpty())
                text = ReadWithZxing(ZplReader::InkOnly(page), ZXing::BarcodeFormat::DataMatrix);
            read << text;
        }
        return read;
    }

    QTemporaryDir m_files { MemoryFolderTemplate(QStringLiteral("gs1-print")) };
    QString m_output;
};
} // namespace

// Over all records to files, for every GS1 symbology the program prints: the
// two SSCCs print and read back as their records; the wrong check digit, the
// empty value, the date, the 14, 16 and 20 digits and the letters are refused
// with their records, the AI and each record's own value named, and leave no
// file.
TEST_F(Gs1FieldPrintTest, OverAllRecordsAValueNotOfTheAIsFormIsRefusedAndNeverEncoded)
{
    ASSERT_NO_FATAL_FAILURE(LinkRecords());
    for (const int symbology : { 28, 30, 31, 15 }) {
        SCOPED_TRACE(symbology);
        DeletePane();
        g_ElementList.DeleteAll();
        g_VariableList.DeleteAll();
        g_DataTree.RemoveAll();
        for (int i = 0; i < int(std::size(kRecords)); ++i)
            QFile::remove(RecordFileName(m_output, i));
        AddText(100, kSourceDatabase, QStringLiteral("SSCC"), QStringLiteral("SSCC"))->SetPrompt(QStringLiteral("SSCC"));
        AddSymbol(symbology, symbology == 15 ? nullptr : MakeSsccData(QStringLiteral("SSCC")));
        OpenPane(420, 800);
        m_view->GetPrintCtrl()->findChild<QComboBox*>(QStringLiteral("1195"))->setCurrentIndex(1);

        MessageRecorder messages;
        messages.Answer(IDYES); // one label run for each record
        messages.Answer(IDYES); // go on after the first refused record
        m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"))->click();
        ASSERT_EQ(messages.Ids(), (std::vector<int> { 63440, 64210, 64211 }));
        const QString asked = messages.Messages()[1].text;
        EXPECT_TRUE(asked.contains(QStringLiteral("Record 2"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("(00)"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("\"376123450000000017\""))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("GS1 figures 6"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(FormatResString(64234, { QStringLiteral("SSCC") }))) << asked.toStdString();
        const QString end = messages.Messages()[2].text;
        for (int i = 0; i < int(std::size(kRecords)); ++i) {
            SCOPED_TRACE(kRecords[i]);
            const QString file = RecordFileName(m_output, i);
            // GS1 data make "00" of an empty value, which is refused; an
            // EAN-128 fed the empty record itself has nothing to encode and
            // prints its label without a symbol, as every barcode does.
            const bool empty = !*kRecords[i];
            const bool prints = kPrints[i] || (empty && symbology == 15);
            ASSERT_EQ(QFile::exists(file), prints);
            if (prints) {
                EXPECT_EQ(ReadSymbols(ReadFileBytes(file)),
                    empty ? QStringList() : QStringList { QStringLiteral("00") + QLatin1String(kRecords[i]) });
                continue;
            }
            // The end names each refused record with the AI and its own
            // value, never the value of the record before it.
            QString line;
            for (const QString& said : end.split(QLatin1Char('\n')))
                if (said.contains(QStringLiteral("(Pallet: P%1)").arg(i + 1)))
                    line = said;
            ASSERT_FALSE(line.isEmpty()) << end.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("(00)"))) << end.toStdString();
            EXPECT_TRUE(line.contains(QStringLiteral("reads \"%1\"").arg(QLatin1String(kRecords[i])))) << end.toStdString();
            if (i > 0 && *kRecords[i - 1]) {
                EXPECT_FALSE(line.contains(QLatin1String(kRecords[i - 1]))) << end.toStdString();
            }
        }
    }
}

// Print of the current record alone: a record of a wrong check digit, an
// empty one, one of 14 or 20 digits is refused with the record, the AI, its
// own value and where to correct it, as a run over the records names it, and
// nothing goes to the printer; the record of an SSCC prints it.
TEST_F(Gs1FieldPrintTest, ASinglePrintOfARecordNotOfTheAIsFormIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(LinkRecords());
    AddText(100, kSourceDatabase, QStringLiteral("SSCC"), QStringLiteral("SSCC"));
    AddSymbol(28, MakeSsccData(QStringLiteral("SSCC")));
    OpenPane(420, 800);
    for (const int record : { 2, 3, 5, 8, 9 }) {
        SCOPED_TRACE(record);
        ASSERT_TRUE(g_DatabaseLink.MoveTo(record));
        m_view->OnRecordChanged(true);
        MessageRecorder messages;
        Print("1");
        if (!kPrints[record - 1]) {
            const QString value = QLatin1String(kRecords[record - 1]);
            ASSERT_EQ(messages.Ids(), std::vector<int> { 64213 });
            Gs1Fault fault = CheckGs1Field(QStringLiteral("00"), value);
            EXPECT_EQ(messages.Messages()[0].text,
                FormatResString(64213,
                    { QStringLiteral("Record %1 (Pallet: P%1)").arg(record),
                        FormatResString(65420,
                            { QStringLiteral("PalletCode"), Gs1FaultText(fault),
                                FormatResString(64234, { QStringLiteral("SSCC") }) }) }));
            EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("reads \"%1\"").arg(value)));
            EXPECT_TRUE(Received(1, 300).empty()) << "nothing went out";
            continue;
        }
        EXPECT_TRUE(messages.Empty());
        const std::vector<QByteArray> received = Received(1);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(ReadSymbols(received[0]), QStringList { QStringLiteral("00006141410000000012") });
    }
}

// Keyed in at the data-entry panel, the line left with Tab: a date, 16
// digits, letters and a wrong check digit are refused with the AI and the
// line named; the 18 digits of an SSCC print.
TEST_F(Gs1FieldPrintTest, AKeyedInValueNotOfTheAIsFormIsRefused)
{
    AddText(100, kSourceKeyboard, QStringLiteral("Sscc"))->SetPrompt(QStringLiteral("SSCC"));
    AddSymbol(28, MakeSsccData(QStringLiteral("Sscc")));
    CDataCtrl* panel = dynamic_cast<CDataCtrl*>(OpenPane(400, 700)->GetDataPanel());
    ASSERT_NE(panel, nullptr);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    auto* line = panel->findChild<QLineEdit*>(QStringLiteral("2000"));
    ASSERT_NE(line, nullptr);
    size_t sent = 0;
    for (const char* typed : { "17.12.2026", "0123456781234567", "ABCDEFGHIJKLMNOPQR", "012345678123456787",
             "012345678123456788" }) {
        SCOPED_TRACE(typed);
        TypeOver(line, QLatin1String(typed));
        QTest::keyClick(line, Qt::Key_Tab);
        MessageRecorder messages;
        Print("1");
        if (QByteArray(typed) != "012345678123456788") {
            ASSERT_EQ(messages.Ids(), std::vector<int> { 65420 });
            EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("(00)")));
            EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("\"%1\"").arg(QLatin1String(typed))));
            EXPECT_TRUE(messages.Messages()[0].text.contains(FormatResString(65421, { QStringLiteral("SSCC") })));
            EXPECT_EQ(Received(sent + 1, 300).size(), sent) << "nothing went out";
            continue;
        }
        EXPECT_TRUE(messages.Empty());
        const std::vector<QByteArray> received = Received(++sent);
        ASSERT_EQ(received.size(), sent);
        EXPECT_EQ(ReadSymbols(received.back()), QStringList { QStringLiteral("00") + QLatin1String(typed) });
    }
}
