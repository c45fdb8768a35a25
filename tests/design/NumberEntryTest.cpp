// Numbers typed in the design, on the product sample, as the operator types
// them in the C locale and in a German session: a value that reads as two
// numbers is refused where it is typed, one that reads one way is taken, and
// the label file keeps what was taken in the fixed form.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/core/Quorvane.h"
#include "design/DataSourcePanel.h"
#include "design/TextView.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/ScriptLocale.h"
#include "variables/VariableList.h"
#include "variables/ui/CalcDialog.h"
#include "variables/ui/IncPages.h"

namespace
{
// What became of a typed value: refused with a message, or taken as the
// label file stores it.
struct Taken {
    int message; // 0: taken
    const char* stored;
};

struct EntryCase {
    const char* typed;
    // The weight's text, which the price calculation reads.
    Taken weight;
    // The weight as the text page shows it when the saved label is opened again.
    const char* reopened;
    // A decimal counter's start value.
    Taken start;
    // The weight's X, in tenths of a millimetre.
    int message;
    int x;
};

constexpr int kTwoReadings = 61717;
constexpr int kStartValue = 63099;
constexpr int kNoNumber = 61713;

const EntryCase kCEntries[] = {
    { "1.250", { 0, "1.250" }, "1.250", { kStartValue, nullptr }, 0, 12 },
    { "1,250", { kTwoReadings, "0.450" }, "0.450", { kTwoReadings, nullptr }, kTwoReadings, 330 },
    { "1.250,5", { 0, "1250.5" }, "1250.5", { kStartValue, nullptr }, 0, 12505 },
    { "1250", { 0, "1250" }, "1250", { 0, "1250" }, 0, 12500 },
    { "abc", { 0, "abc" }, "abc", { 0, "abc" }, kNoNumber, 330 },
};

const EntryCase kGermanEntries[] = {
    { "1.250", { kTwoReadings, "0.450" }, "0,450", { kTwoReadings, nullptr }, kTwoReadings, 330 },
    { "1,250", { 0, "1.250" }, "1,250", { kStartValue, nullptr }, 0, 12 },
    { "1.250,5", { 0, "1250.5" }, "1250,5", { kStartValue, nullptr }, 0, 12505 },
    { "1250", { 0, "1250" }, "1250", { 0, "1250" }, 0, 12500 },
    { "abc", { 0, "abc" }, "abc", { 0, "abc" }, kNoNumber, 330 },
};

// A text as the label file writes it: its length in one byte, then its characters.
QByteArray StoredText(const char* text)
{
    return char(qstrlen(text)) + QByteArray(text);
}

class NumberEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        ASSERT_TRUE(CQuorvane::InstallDataFiles());
        ASSERT_TRUE(m_dir.isValid());
        InstallDesignForms();
        CCalculation::SetDialog([](QWidget* parent, CCalculation& calculation) {
            CCalcDialog dialog(calculation, parent);
            return dialog.exec() == QDialog::Accepted;
        });
        m_frame = ShowFrame(m_document, 1000, 700);
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    void TearDown() override
    {
        m_frame.reset();
        SetRightPaneFactory(nullptr);
        CCalculation::SetDialog({});
        ResetLabelState();
    }

    void OpenSample()
    {
        ASSERT_TRUE(
            m_frame->OpenLabel(CQuorvane::GetDataFolder(1) + QStringLiteral("Samples/Product label EAN-13.labz")));
    }
    static CText* Named(const char* name)
    {
        return dynamic_cast<CText*>(g_ElementList.FindByName(QLatin1String(name)));
    }
    CTextView* ShowForm(CText* text)
    {
        // Another pane first: what the operator left in the form before goes with it.
        m_frame->ShowElementView(nullptr);
        EXPECT_TRUE(m_frame->ShowElementView(text));
        return qobject_cast<CTextView*>(m_frame->GetRightPane());
    }
    // The operator types the value into the text box and leaves it with Tab.
    std::vector<int> TypeText(CText* text, const QString& value)
    {
        QPlainTextEdit* edit = ShowForm(text)->Page1()->m_textEdit;
        MessageRecorder messages;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, value);
        EXPECT_TRUE(messages.Empty()) << "nothing is read while the value is typed";
        QTest::keyClick(edit, Qt::Key_Tab);
        return messages.Ids();
    }

    // Each value typed into the weight's text, its X and a decimal counter's
    // start value, and the label saved and opened again.
    void Enter(const EntryCase (&cases)[5])
    {
        for (const EntryCase& c : cases) {
            SCOPED_TRACE(c.typed);
            const QString typed = QLatin1String(c.typed);
            OpenSample();
            CText* weight = Named("Weight");
            ASSERT_NE(weight, nullptr);

            const std::vector<int> refused = TypeText(weight, typed);
            EXPECT_EQ(refused, c.weight.message ? std::vector<int> { c.weight.message } : std::vector<int> {});

            {
                MessageRecorder messages;
                EnterText(ShowForm(weight)->findChild<QLineEdit*>(QStringLiteral("1002")), typed);
                EXPECT_EQ(messages.Ids(), c.message ? std::vector<int> { c.message } : std::vector<int> {});
                EXPECT_EQ(weight->m_origin.x(), c.x);
            }
            m_frame->ShowElementView(nullptr);

            // A counter on the label, which a text shows.
            auto* serial
                = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("Serial")));
            ASSERT_NE(serial, nullptr);
            ASSERT_EQ(serial->m_charSet, CIncNumber::kDecimal);
            auto* count = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
            count->SetName(QStringLiteral("Count"));
            count->SetDataSource(kSourceIncNumber, QStringLiteral("Serial"));
            ASSERT_TRUE(g_DataTree.Rebuild());
            {
                MessageRecorder messages;
                CIncPage1 page(*serial);
                TypeOver(page.m_value, typed);
                EXPECT_EQ(page.OnKillActive(), c.start.message == 0);
                EXPECT_EQ(messages.Ids(), c.start.message ? std::vector<int> { c.start.message } : std::vector<int> {});
            }

            const QString saved = m_dir.filePath(QStringLiteral("Weighed.labz"));
            ASSERT_TRUE(m_document.DoSave(saved));
            QFile file(saved);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            EXPECT_TRUE(bytes.contains(StoredText(c.weight.stored))) << c.weight.stored;
            if (c.start.stored)
                EXPECT_TRUE(bytes.contains(StoredText(c.start.stored))) << c.start.stored;

            ASSERT_TRUE(m_frame->OpenLabel(saved));
            EXPECT_EQ(Named("Weight")->m_designText, QLatin1String(c.reopened));
            EXPECT_EQ(ShowForm(Named("Weight"))->Page1()->m_textEdit->toPlainText(), QLatin1String(c.reopened));
            const CVariable* reopened = g_VariableList.FindVariable(kTypeIncNumber, QStringLiteral("Serial"));
            ASSERT_NE(reopened, nullptr);
            EXPECT_EQ(static_cast<const CIncNumber*>(reopened)->m_startValue,
                c.start.stored ? QLatin1String(c.start.stored) : QLatin1String("1"));
        }
    }
    QTemporaryDir m_dir;
    CSignData m_document;
    std::unique_ptr<CMainFrame> m_frame;
};

class NumberEntrySessionLocale : public NumberEntryTest
{
protected:
    void SetUp() override
    {
        if (SessionChildLocale().isEmpty())
            GTEST_SKIP() << "started only by NumberEntryTest.InAGermanSession";
        NumberEntryTest::SetUp();
        CScriptLocale::Reset();
    }
};
}

TEST_F(NumberEntryTest, ValuesTypedInTheCLocale)
{
    Enter(kCEntries);
}

TEST_F(NumberEntryTest, InAGermanSession)
{
    EXPECT_TRUE(PassInSession(QStringLiteral("de_DE.UTF-8"), QStringLiteral("NumberEntrySessionLocale.DISABLED_*")));
}

TEST_F(NumberEntrySessionLocale, DISABLED_ValuesTypedInGerman)
{
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    Enter(kGermanEntries);
}

// The text is refused where a calculation reads it even without a number
// filter of its own; a keyboard text that nothing reads as a number takes
// any text, and a number format is refused for a text that reads two ways.
TEST_F(NumberEntryTest, OnlyATextReadAsANumberRefusesTwoReadings)
{
    OpenSample();
    CText* weight = Named("Weight");
    weight->m_charFilter = 0;
    EXPECT_EQ(TypeText(weight, QStringLiteral("1,250")), std::vector<int> { kTwoReadings });
    EXPECT_EQ(weight->m_designText, QStringLiteral("0.450"));
    {
        // The refused text is still in the box, which has the focus: a
        // command (Actual size) reads it again and does not run.
        MessageRecorder messages;
        EXPECT_FALSE(m_frame->SendCommand(32782));
        EXPECT_EQ(messages.Ids(), std::vector<int> { kTwoReadings });
        EXPECT_EQ(weight->m_designText, QStringLiteral("0.450"));
    }

    auto* note = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    note->SetName(QStringLiteral("Note"));
    note->SetDataSource(kSourceKeyboard, QString());
    g_DataTree.AddElement(note, true);
    EXPECT_TRUE(TypeText(note, QStringLiteral("1,250")).empty());
    EXPECT_EQ(note->m_designText, QStringLiteral("1,250"));

    CTextView* form = ShowForm(note);
    form->Tab()->setCurrentIndex(1);
    MessageRecorder messages;
    ChooseEntry(form->findChild<QComboBox*>(QStringLiteral("1162")), 4);
    EXPECT_EQ(messages.Ids(), std::vector<int> { kTwoReadings });
    EXPECT_EQ(note->m_numberFormat, 0);
}

// A new fixed operand of the price: the total on the canvas and in the saved
// label (whose picture is drawn from it) is the new result, as it prints.
TEST_F(NumberEntryTest, TheCanvasAndTheFileShowTheNewPrice)
{
    OpenSample();
    CText* total = Named("Total");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->m_text, QStringLiteral("EUR 5.81"));
    CTextView* form = ShowForm(total);
    WhenOpen([](QWidget* w) {
        auto* dialog = qobject_cast<CCalcDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        TypeOver(dialog->m_operands[1].value, QStringLiteral("2.125"));
        dialog->accept();
    });
    form->Page1()->Panel()->m_editButton->click();
    // 0.450 kg at 2.125 EUR/kg
    EXPECT_EQ(total->m_text, QStringLiteral("EUR 0.96"));
    EXPECT_EQ(total->m_designText, QStringLiteral("0.96"));
    EXPECT_EQ(form->Page1()->m_textEdit->toPlainText(), QStringLiteral("0.96"));

    const QString saved = m_dir.filePath(QStringLiteral("Priced.labz"));
    ASSERT_TRUE(m_document.DoSave(saved));
    ASSERT_TRUE(m_frame->OpenLabel(saved));
    EXPECT_EQ(Named("Total")->m_text, QStringLiteral("EUR 0.96"));
}
