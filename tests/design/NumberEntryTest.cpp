// Numbers typed in the design, on the product sample, as the operator types
// them in the C locale and in a German session: a value that reads as two
// numbers is refused where it is typed, one that reads one way is taken, and
// the label file keeps what was taken in the fixed form.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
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
#include "platform/Bitmap.h"
#include "platform/ThumbnailReader.h"
#include "printing/PrintRun.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/IncNumber.h"
#include "variables/LocaleNumber.h"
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
            // What was taken shows in the session's form at once, as it does
            // when the label is opened again.
            if (!c.weight.message) {
                EXPECT_EQ(ShowForm(weight)->Page1()->m_textEdit->toPlainText(), QLatin1String(c.reopened));
            }

            {
                MessageRecorder messages;
                QLineEdit* x = ShowForm(weight)->findChild<QLineEdit*>(QStringLiteral("1002"));
                EnterText(x, typed);
                EXPECT_EQ(messages.Ids(), c.message ? std::vector<int> { c.message } : std::vector<int> {});
                EXPECT_EQ(weight->m_origin.x(), c.x);
                // One in the other form shows in the session's.
                if (!c.message) {
                    EXPECT_EQ(x->text(),
                        typed.contains(CLocaleNumber::GroupSeparator()) ? CLocaleNumber::FormatFixed(c.x / 10.0, 1)
                                                                        : typed);
                }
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
            if (c.start.stored) {
                EXPECT_TRUE(bytes.contains(StoredText(c.start.stored))) << c.start.stored;
            }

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

// A weight typed into the print pane and never printed is no part of the
// design: after the pane, OK in the price's dialog computes from the weight
// the label holds, and the canvas and the saved label (whose picture is drawn
// from the canvas) carry that price, not the typed weight nor its price.
TEST_F(NumberEntryTest, TheDialogsOKTakesNoValueTypedAtPrint)
{
    OpenSample();
    CText* total = Named("Total");
    CText* weight = Named("Weight");
    ASSERT_TRUE(total && weight);
    {
        CPrintRun::Host host;
        CPrintRun run(&m_document, &host);
        run.EnterPrintMode();
        g_DataTree.SetInputValue(weight, QStringLiteral("1.250"), kSourceKeyboard, QString(), 1);
        EXPECT_EQ(total->m_text, QStringLiteral("EUR 16.13"));
        run.LeavePrintMode();
    }
    CTextView* form = ShowForm(total);
    WhenOpen([](QWidget* w) {
        auto* dialog = qobject_cast<CCalcDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->accept();
    });
    form->Page1()->Panel()->m_editButton->click();
    // 0.450 kg at 12.90 EUR/kg
    EXPECT_EQ(total->m_text, QStringLiteral("EUR 5.81"));
    EXPECT_EQ(total->m_designText, QStringLiteral("5.81"));

    const QString saved = m_dir.filePath(QStringLiteral("Priced.labz"));
    ASSERT_TRUE(m_document.DoSave(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains(StoredText("1.250"))) << "the typed weight";
    EXPECT_FALSE(bytes.contains("16.13")) << "its price";
    EXPECT_TRUE(bytes.contains(StoredText("EUR 5.81")));
    ASSERT_TRUE(m_frame->OpenLabel(saved));
    EXPECT_EQ(Named("Total")->m_text, QStringLiteral("EUR 5.81"));
}

// An element operand whose text reads two ways is refused at the dialog's
// OK, as a fixed number is: the dialog stays open and the calculation as it
// was, rather than the print refusing it later.
TEST_F(NumberEntryTest, TheDialogsOKRefusesAnElementThatReadsTwoWays)
{
    OpenSample();
    // A text nothing reads as a number yet takes "1,250" as typed.
    auto* note = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    note->SetName(QStringLiteral("Note"));
    note->SetDataSource(kSourceKeyboard, QString());
    g_DataTree.AddElement(note, true);
    EXPECT_TRUE(TypeText(note, QStringLiteral("1,250")).empty());
    auto* price = static_cast<CCalculation*>(g_VariableList.FindVariable(kTypeCalculation, QStringLiteral("Price")));
    ASSERT_NE(price, nullptr);
    const QString source = price->m_source1;

    CTextView* form = ShowForm(Named("Total"));
    MessageRecorder messages;
    bool stayedOpen = false;
    WhenOpen([&](QWidget* w) {
        auto* dialog = qobject_cast<CCalcDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->m_operands[0].element->click();
        dialog->m_operands[0].combo->setCurrentText(QStringLiteral("Note"));
        dialog->accept();
        stayedOpen = dialog->isVisible() && dialog->result() != QDialog::Accepted;
        dialog->reject();
    });
    form->Page1()->Panel()->m_editButton->click();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(messages.Ids(), std::vector<int> { kTwoReadings });
    EXPECT_EQ(messages.Messages()[0].text,
        QStringLiteral("The number \"1,250\" can be read as 1250 or as 1.25.\nPlease enter 1250 or 1.25, whichever is meant."));
    EXPECT_EQ(price->m_source1, source);
}

// A text taken as typed, in the other form, that the formatting page then
// makes a number shows it in the session's form on its text page as on the
// canvas, and the label stores it in the fixed form.
TEST_F(NumberEntryTest, ATextThatBecomesANumberShowsItInTheSessionsForm)
{
    const struct {
        QLocale locale;
        const char* typed;
        const char* shown;
        const char* stored;
    } cases[] = {
        { QLocale::c(), "1,07", "1.07", "1.07" },
        { QLocale(QLocale::German, QLocale::Germany), "1.25", "1,25", "1.25" },
        { QLocale(QLocale::German, QLocale::Germany), "1.250,5", "1250,5", "1250.5" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CScriptLocale::Set(c.locale);
        OpenSample();
        auto* note = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
        note->SetName(QStringLiteral("Note"));
        note->SetDataSource(kSourceKeyboard, QString());
        g_DataTree.AddElement(note, true);
        EXPECT_TRUE(TypeText(note, QLatin1String(c.typed)).empty());
        EXPECT_EQ(note->m_designText, QLatin1String(c.typed)) << "no number yet: the text as typed";

        CTextView* form = ShowForm(note);
        form->Tab()->setCurrentIndex(1);
        MessageRecorder messages;
        ChooseEntry(form->findChild<QComboBox*>(QStringLiteral("1162")), 4);
        EXPECT_TRUE(messages.Empty());
        EXPECT_EQ(note->m_designText, QLatin1String(c.shown));
        EXPECT_EQ(note->m_text,
            QLatin1String(c.shown).isEmpty() ? QString()
                                             : QString::number(CLocaleNumber::ReadStored(QLatin1String(c.stored)).value, 'f', 2)
                                                   .replace(QLatin1Char('.'), CLocaleNumber::DecimalSeparator()));
        form->Tab()->setCurrentIndex(0);
        EXPECT_EQ(form->Page1()->m_textEdit->toPlainText(), QLatin1String(c.shown));

        const QString saved = m_dir.filePath(QStringLiteral("Noted.labz"));
        ASSERT_TRUE(m_document.DoSave(saved));
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(StoredText(c.stored)));
    }
    CScriptLocale::Reset();
}

// A weight typed into its text is what the price on the canvas, in the saved
// label and in its picture is worked out from, at once; Undo and Redo take
// the price back and forth with the weight.
TEST_F(NumberEntryTest, ThePriceFollowsTheWeightJustTyped)
{
    OpenSample();
    CText* total = Named("Total");
    ASSERT_NE(total, nullptr);
    ASSERT_EQ(total->m_text, QStringLiteral("EUR 5.81"));
    const QString before = m_dir.filePath(QStringLiteral("Before.labz"));
    ASSERT_TRUE(m_document.DoSave(before));

    EXPECT_TRUE(TypeText(Named("Weight"), QStringLiteral("1.000")).empty());
    EXPECT_EQ(total->m_text, QStringLiteral("EUR 12.90"));
    EXPECT_EQ(total->m_designText, QStringLiteral("12.90"));
    const QString typed = m_dir.filePath(QStringLiteral("Typed.labz"));
    ASSERT_TRUE(m_document.DoSave(typed));

    ASSERT_TRUE(m_frame->SendCommand(57643));
    EXPECT_EQ(Named("Weight")->m_designText, QStringLiteral("0.450"));
    EXPECT_EQ(Named("Total")->m_text, QStringLiteral("EUR 5.81"));
    ASSERT_TRUE(m_frame->SendCommand(57644));
    EXPECT_EQ(Named("Total")->m_text, QStringLiteral("EUR 12.90"));

    // The label read back shows the new price, and its picture is the one
    // saved with the typed weight, not the one of the old price.
    ASSERT_TRUE(m_frame->OpenLabel(typed));
    EXPECT_EQ(Named("Total")->m_text, QStringLiteral("EUR 12.90"));
    const QString again = m_dir.filePath(QStringLiteral("Again.labz"));
    ASSERT_TRUE(m_document.DoSave(again));
    const auto picture = [](const QString& label) {
        CBitmap bitmap;
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReadLabelThumbnail(label, bitmap) == ThumbnailRead::Loaded; }, 60000))
            << label.toStdString();
        return bitmap.Image().convertToFormat(QImage::Format_RGB32);
    };
    const QImage typedPicture = picture(typed);
    EXPECT_EQ(typedPicture, picture(again));
    EXPECT_NE(typedPicture, picture(before));
}

// A calculation made through the wizard, or one the label has, becomes the
// source of a text: the text shows its result at once, not what it held.
TEST_F(NumberEntryTest, ACalculationChosenAsTheSourceShowsItsResult)
{
    OpenSample();
    auto* twice = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    twice->SetName(QStringLiteral("Twice"));
    twice->m_origin = QPoint(100, 600);
    twice->m_designText = QStringLiteral("Text");
    twice->ApplyProperties();
    CTextView* form = ShowForm(twice);
    CDataSourcePanel* panel = form->Page1()->Panel();
    ChooseSourceKind(panel, kSourceCalculation);
    ASSERT_EQ(twice->m_sourceKind, kSourceCalculation);
    WhenOpen([](QWidget* w) {
        auto* dialog = qobject_cast<CCalcDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->m_operands[0].element->click();
        dialog->m_operands[0].combo->setCurrentText(QStringLiteral("Weight"));
        dialog->m_operands[1].fixed->click();
        TypeOver(dialog->m_operands[1].value, QStringLiteral("2"));
        dialog->m_operators[0]->click();
        dialog->m_decimals->setValue(3);
        dialog->accept();
    });
    panel->m_newButton->click();
    ASSERT_NE(g_VariableList.FindVariable(kTypeCalculation, QStringLiteral("Twice")), nullptr);
    // 0.450 + 2
    EXPECT_EQ(twice->m_designText, QStringLiteral("2.450"));
    EXPECT_EQ(twice->m_text, QStringLiteral("2.450"));
    EXPECT_EQ(form->Page1()->m_textEdit->toPlainText(), QStringLiteral("2.450"));

    auto* again = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    again->SetName(QStringLiteral("Again"));
    again->m_origin = QPoint(100, 700);
    again->m_designText = QStringLiteral("Text");
    again->ApplyProperties();
    form = ShowForm(again);
    panel = form->Page1()->Panel();
    ChooseSourceKind(panel, kSourceCalculation);
    const int price = panel->m_sourceList->findText(QStringLiteral("Price"));
    ASSERT_GE(price, 0);
    ChooseEntry(panel->m_sourceList, price);
    EXPECT_EQ(again->m_sourceName, QStringLiteral("Price"));
    EXPECT_EQ(again->m_designText, QStringLiteral("5.81"));
    EXPECT_EQ(form->Page1()->m_textEdit->toPlainText(), QStringLiteral("5.81"));

    // A weight typed afterwards reaches both.
    EXPECT_TRUE(TypeText(Named("Weight"), QStringLiteral("1.000")).empty());
    EXPECT_EQ(twice->m_designText, QStringLiteral("3.000"));
    EXPECT_EQ(again->m_designText, QStringLiteral("12.90"));
}
