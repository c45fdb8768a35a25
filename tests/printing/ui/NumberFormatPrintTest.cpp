// A price set up in the designer as the operator sets it up: a text given the
// Currency or the Number format on its form, which sets its character filter
// to "Numbers" and greys it out. A value that is no number is refused before
// the filter can make a number of it, from the data source and from the
// data-entry panel alike, with the record or the element named; a number
// whose thousands are set apart by a blank reads as the number written.
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "design/TextView.h"
#include "design/Tab.h"
#include "printing/ui/DataCtrl.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/Printer.h"
#include "printing/ui/PrintView.h"
#include "tests/common/TextSource.h"
#include "tests/design/DesignTestSupport.h"
#include "tests/printing/ui/PrintPaneFixture.h"
#include "variables/LocaleNumber.h"
#include "variables/ScriptLocale.h"

namespace
{
class NumberFormatPrintTest : public PrintPaneFixture
{
protected:
    void SetUp() override
    {
        PrintPaneFixture::SetUp();
        if (IsSkipped())
            return;
        CScriptLocale::Reset();
        InstallDataEntryPanel();
    }
    void TearDown() override
    {
        m_form.reset();
        PrintPaneFixture::TearDown();
        g_DatabaseLink.Close();
        g_DatabaseLink.m_mode = -1;
    }

    // A text of the source given the format (1 Currency, 4 Number) on the
    // second page of its form, as the designer gives it.
    CText* DesignedNumber(int y, int sourceKind, const QString& name, const QString& source, int format)
    {
        CText* text = AddText(y, sourceKind, name, source);
        text->SetPrompt(name);
        text->ApplyProperties();
        m_form = std::make_unique<CTextView>();
        OpenForm(m_form.get(), text);
        m_form->Tab()->setCurrentIndex(1);
        ChooseEntry(m_form->findChild<QComboBox*>(QStringLiteral("1162")), format);
        EXPECT_EQ(text->m_numberFormat, format);
        EXPECT_EQ(text->m_charFilter, 5) << "the format sets the filter to numbers";
        if (sourceKind == kSourceDatabase) {
            EXPECT_FALSE(m_form->findChild<QWidget*>(QStringLiteral("1076"))->isEnabled()) << "and greys it out";
        }
        m_form.reset();
        return text;
    }

    // The amount as the format shows it in this session.
    static QByteArray Amount(double value)
    {
        return QByteArray::number(value, 'f', 2).replace('.', CLocaleNumber::DecimalSeparator().toLatin1());
    }
    // A text as a field of the job holds it.
    static QByteArray Field(const QString& text)
    {
        return "^FD" + CPrinter::EscapeFieldData(text, CPrinter::FindFreeEscapeChar(text)) + "^FS";
    }

    std::unique_ptr<CTextView> m_form;
};
}

// Over all records and for the current one alone: "abc" and a piece of
// markup are refused with the record and the value named, never printed as
// no amount; the record after them prints its price.
TEST_F(NumberFormatPrintTest, APriceFromTheSourceThatIsNoNumberIsRefused)
{
    int records = 0;
    ASSERT_NO_FATAL_FAILURE(LinkSemicolonFile(m_dir.path(), QStringLiteral("prices.csv"),
        "Name;Price\r\nPlums;abc\r\nPears;<b>x</b>\r\nFigs;1 250,00\r\n", &records));
    ASSERT_EQ(records, 3);
    CText* price = DesignedNumber(300, kSourceDatabase, QStringLiteral("Amount"), QStringLiteral("Price"), 1);
    OpenPane(400, 700);

    MessageRecorder messages;
    messages.Answer(IDYES); // print one run for each record
    messages.Answer(IDYES); // go on after the first refused record
    auto* printAll = m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"));
    ASSERT_TRUE(printAll->isEnabled());
    printAll->click();
    const std::vector<QByteArray> received = Received(1);
    QString said;
    for (const MessageRequest& m : messages.Messages())
        said += QString::number(m.stringId) + QLatin1Char(' ') + m.text + QLatin1Char('\n');
    ASSERT_EQ(received.size(), 1u) << "only the record with a price goes out: " << said.toStdString();
    EXPECT_TRUE(received[0].contains(Field(price->m_unitSymbol + QLatin1String(Amount(1250)))))
        << received[0].toStdString();
    EXPECT_FALSE(received[0].contains(Field(price->m_unitSymbol + QLatin1String(Amount(0))))) << "no record prints as no amount";
    for (const char* named : { "\"abc\"", "\"<b>x</b>\"", "Plums", "Pears" })
        EXPECT_TRUE(said.contains(QLatin1String(named))) << named << " in " << said.toStdString();

    // The current record alone, named as the run names it.
    messages.Clear();
    ASSERT_TRUE(g_DatabaseLink.MoveTo(1));
    m_view->OnRecordChanged(true);
    Print("1");
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64213 });
    EXPECT_TRUE(messages.Messages()[0].text.startsWith(QStringLiteral("Record 1 (Name: Plums) was not printed.")))
        << messages.Messages()[0].text.toStdString();
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("\"abc\"")));
    EXPECT_TRUE(Received(2, 300).size() == 1u) << "nothing more went out";
}

// Keyed in at the data-entry panel: a price that is no number is refused
// with the element named, under the Currency format and the Number format
// alike; one with blanks between its thousands prints as the number typed.
TEST_F(NumberFormatPrintTest, AKeyedPriceThatIsNoNumberIsRefused)
{
    CText* price = DesignedNumber(100, kSourceKeyboard, QStringLiteral("Price"), QString(), 1);
    CText* weight = DesignedNumber(300, kSourceKeyboard, QStringLiteral("Weight"), QString(), 4);
    CDataCtrl* panel = dynamic_cast<CDataCtrl*>(OpenPane(400, 700)->GetDataPanel());
    ASSERT_NE(panel, nullptr);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    auto* priceEdit = panel->findChild<QLineEdit*>(QStringLiteral("2000"));
    auto* weightEdit = panel->findChild<QLineEdit*>(QStringLiteral("2001"));
    ASSERT_NE(priceEdit, nullptr);
    ASSERT_NE(weightEdit, nullptr);

    const struct {
        const char* price;
        const char* weight;
        int refused; // 0: printed
        const char* named;
    } cases[] = {
        { "abc", "2", 64209, "Price" },
        { "<b>x</b>", "2", 64209, "Price" },
        { "3", "abc", 64209, "Weight" },
        { "1 250,00", "12 500", 0, nullptr },
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        // Typed over each field, then the Tab key leaves it.
        TypeOver(priceEdit, QLatin1String(c.price));
        QTest::keyClick(priceEdit, Qt::Key_Tab);
        TypeOver(weightEdit, QLatin1String(c.weight));
        QTest::keyClick(weightEdit, Qt::Key_Tab);
        MessageRecorder messages;
        Print("1");
        if (c.refused) {
            ASSERT_EQ(messages.Ids(), std::vector<int> { c.refused });
            EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1String(c.named)));
            EXPECT_TRUE(Received(sent + 1, 300).size() == sent) << "nothing went out";
            continue;
        }
        EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
        const std::vector<QByteArray> received = Received(++sent);
        ASSERT_EQ(received.size(), sent);
        EXPECT_TRUE(received.back().contains(Field(price->m_unitSymbol + QLatin1String(Amount(1250)))))
            << received.back().toStdString();
        EXPECT_TRUE(received.back().contains(Field(QLatin1String(Amount(12500))))) << received.back().toStdString();
    }
    EXPECT_EQ(weight->m_charFilter, 5);
}

// A record whose field holds what its column cannot hold (a word past the
// lines that typed the column) is refused over all records with its name,
// its field and its value; the others print.
TEST_F(NumberFormatPrintTest, ARecordWhoseFieldItsColumnCannotHoldIsRefusedByName)
{
    const QString file = WriteFileBytes(m_dir.path(), QStringLiteral("stock.csv"),
        "Name;Qty\r\nBolts;12\r\nNuts;7\r\nWashers;n/a\r\nPins;3\r\n");
    WriteFileBytes(m_dir.path(), QStringLiteral("SCHEMA.INI"),
        "[stock.csv]\r\nColNameHeader=True\r\nFormat=Delimited(;)\r\nMaxScanRows=2\r\n");
    ASSERT_NO_FATAL_FAILURE(LinkTextSource(file, true));
    ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 4);
    AddText(100, kSourceDatabase, QStringLiteral("Item"), QStringLiteral("Name"));
    AddText(300, kSourceDatabase, QStringLiteral("Count"), QStringLiteral("Qty"));
    OpenPane(400, 700);

    MessageRecorder messages;
    messages.Answer(IDYES); // print one run for each record
    messages.Answer(IDYES); // go on after the refused record
    auto* printAll = m_view->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("1752"));
    ASSERT_TRUE(printAll->isEnabled());
    printAll->click();
    // One document a record that printed.
    const std::vector<QByteArray> received = Received(3);
    ASSERT_EQ(received.size(), 3u);
    QByteArray jobs;
    for (const QByteArray& job : received)
        jobs += job;
    for (const char* printed : { "^FDBolts^FS", "^FD12^FS", "^FDNuts^FS", "^FDPins^FS", "^FD3^FS" })
        EXPECT_TRUE(jobs.contains(printed)) << printed;
    EXPECT_FALSE(jobs.contains("Washers"));
    ASSERT_GE(messages.Messages().size(), 2u);
    const QString refusal = messages.Messages()[1].text;
    for (const char* named : { "Washers", "Qty", "\"n/a\"", "Long" })
        EXPECT_TRUE(refusal.contains(QLatin1String(named))) << named << " in " << refusal.toStdString();
}

// Keyed in at the data-entry panel, in a session that writes decimals with
// '.' and in one that writes them with ',': a number under a format prints
// as the number typed, its sign kept, whichever character filter the
// designer left on the text: the format's own "Numbers", or digits only, or
// letters and digits chosen after the format. The filters would have made
// 1,25 of "-1,25", 1250 of "12,50" and 35 of "-3,5".
TEST_F(NumberFormatPrintTest, AFilterNeverMakesAnotherNumberOfAKeyedNumber)
{
    CText* price = DesignedNumber(100, kSourceKeyboard, QStringLiteral("Price"), QString(), 1);
    CText* digits = DesignedNumber(300, kSourceKeyboard, QStringLiteral("Digits"), QString(), 4);
    CText* mixed = DesignedNumber(500, kSourceKeyboard, QStringLiteral("Mixed"), QString(), 4);
    // The filter chosen on the form after the format.
    for (const auto& [text, filter] : { std::pair { digits, 2 }, std::pair { mixed, 3 } }) {
        m_form = std::make_unique<CTextView>();
        OpenForm(m_form.get(), text);
        m_form->Tab()->setCurrentIndex(1);
        auto* filters = m_form->findChild<QComboBox*>(QStringLiteral("1076"));
        ASSERT_TRUE(filters->isEnabled());
        ChooseEntry(filters, filter);
        EXPECT_EQ(text->m_charFilter, filter);
        EXPECT_EQ(text->m_numberFormat, 4);
        m_form.reset();
    }
    CDataCtrl* panel = dynamic_cast<CDataCtrl*>(OpenPane(400, 700)->GetDataPanel());
    ASSERT_NE(panel, nullptr);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view));
    QLineEdit* edits[3];
    for (int i = 0; i < 3; ++i) {
        edits[i] = panel->findChild<QLineEdit*>(QString::number(2000 + i));
        ASSERT_NE(edits[i], nullptr);
    }

    const struct {
        const char* typed;
        double amount;
    } cases[] = {
        { "-1,25", -1.25 },
        { "-1.250,00", -1250 },
        { "12,50", 12.5 },
        { "-3,5", -3.5 },
        { "+5", 5 },
    };
    size_t sent = 0;
    for (const QLocale& session : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany) }) {
        const ScopedNumberLocale scoped(session);
        for (const auto& c : cases) {
            SCOPED_TRACE(session.name().toStdString() + " " + c.typed);
            for (QLineEdit* edit : edits) {
                TypeOver(edit, QLatin1String(c.typed));
                QTest::keyClick(edit, Qt::Key_Tab);
            }
            MessageRecorder messages;
            Print("1");
            EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
            const std::vector<QByteArray> received = Received(++sent);
            ASSERT_EQ(received.size(), sent);
            const QByteArray& job = received.back();
            // The price with its symbol, the other two as the number.
            QMap<QByteArray, int> fields;
            ++fields[Field(price->m_unitSymbol + QLatin1String(Amount(c.amount)))];
            fields[Field(QLatin1String(Amount(c.amount)))] += 2;
            for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                EXPECT_EQ(job.count(it.key()), it.value()) << it.key().toStdString() << " in " << job.toStdString();
        }
    }
}
