#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "app/MainFrame.h"
#include "app/core/Preferences.h"
#include "design/BoxView.h"
#include "design/DesignView.h"
#include "design/FormFields.h"
#include "design/LineView.h"
#include "design/RegionView.h"
#include "design/core/GuideCtrl.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Line.h"
#include "model/Region.h"
#include "model/SignData.h"
#include "model/UndoCtrl.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "variables/ScriptLocale.h"

namespace
{
class ElementFormsTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override
    {
        m_form.reset();
        ResetLabelState();
    }

    // The form shown as the frame shows it: element set, initial update.
    template <class Form> Form* Show(CElement* element)
    {
        auto* form = new Form;
        m_form.reset(form);
        OpenForm(form, element);
        return form;
    }
    QLineEdit* Edit(int id) const { return m_form->findChild<QLineEdit*>(QString::number(id)); }
    // Replaces the field's text keystroke by keystroke, as the operator
    // does, and presses Enter.
    void Type(int id, const QString& text)
    {
        QLineEdit* edit = Edit(id);
        EnterText(edit, text);
    }
    void ChooseRotation(int index)
    {
        auto* combo = m_form->findChild<QComboBox*>(QStringLiteral("1012"));
        ChooseEntry(combo, index);
    }
    static CBox* NewBox(const CRect& rect)
    {
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, rect);
        return box;
    }
    static QSize OwnSize(const CBox& box)
    {
        const int dx = std::abs(box.Corner(2).x() - box.Corner(0).x());
        const int dy = std::abs(box.Corner(2).y() - box.Corner(0).y());
        return box.GetRotation() % 180 ? QSize(dy, dx) : QSize(dx, dy);
    }

    std::unique_ptr<CElementView> m_form;
};
}

TEST(FormFieldsTest, LengthsConvertBetweenTenthsAndDisplayUnits)
{
    struct Case {
        int unit;
        double typed;
        int tenths;
        double shown;
    };
    const Case cases[] = {
        { 0, 12.34, 123, 12.3 },
        { 0, -12.34, -123, -12.3 },
        { 0, 0.5, 5, 0.5 },
        { 0, 2.3, 23, 2.3 },
        { 0, 1500, 15000, 1500 },
        { 1, 1, 254, 1.00 },
        { 1, 0.5, 127, 0.5 },
        { 1, 60, 15240, 60 },
    };
    for (const Case& c : cases) {
        g_GuideCtrl.m_displayUnit = c.unit;
        EXPECT_EQ(CFormFields::ToTenths(c.typed), c.tenths) << c.unit << " " << c.typed;
        EXPECT_DOUBLE_EQ(CFormFields::ToDisplay(c.tenths), c.shown) << c.unit << " " << c.tenths;
    }
    g_GuideCtrl.m_displayUnit = 0;
    EXPECT_EQ(CFormFields::LengthLimit(), 1500);
    EXPECT_EQ(CFormFields::UnitCaption(), "mm");
    g_GuideCtrl.m_displayUnit = 1;
    EXPECT_EQ(CFormFields::LengthLimit(), 60);
    EXPECT_EQ(CFormFields::UnitCaption(), "inches");
    g_GuideCtrl.m_displayUnit = 0;
}

TEST_F(ElementFormsTest, BoxFieldsApplyTheOperatorsTyping)
{
    CBox* box = NewBox(CRect(100, 200, 600, 500));
    box->m_lineWidth = 8;
    Show<CBoxView>(box);
    EXPECT_EQ(Edit(1002)->text(), "10.0");
    EXPECT_EQ(Edit(1005)->text(), "20.0");
    EXPECT_EQ(Edit(1008)->text(), "50.0");
    EXPECT_EQ(Edit(1007)->text(), "30.0");
    EXPECT_EQ(Edit(1013)->text(), "0.8");
    EXPECT_EQ(m_form->findChild<QLabel*>(QStringLiteral("1030"))->text(), "mm");

    MessageRecorder messages;
    Type(1008, ".5");
    EXPECT_EQ(Edit(1008)->text(), "0.5");
    EXPECT_EQ(Edit(1008)->cursorPosition(), 3);
    EXPECT_EQ(OwnSize(*box), QSize(5, 300));

    Type(1008, "12.34");
    EXPECT_EQ(OwnSize(*box), QSize(123, 300));
    Type(1013, "1.2");
    EXPECT_EQ(box->m_lineWidth, 12);
    m_form->UpdatePosition();
    EXPECT_EQ(Edit(1008)->text(), "12.3");

    // An emptied field applies nothing and says nothing.
    Type(1002, "");
    EXPECT_EQ(box->Corner(0), QPoint(100, 200));
    EXPECT_TRUE(messages.Empty());

    // Out of range: the message, the focus back in the field, and the box as
    // it was.
    Type(1007, "150");
    EXPECT_EQ(OwnSize(*box), QSize(123, 1500));
    Type(1007, "1501");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Please enter a number between -1500 and 1500.");
    EXPECT_EQ(OwnSize(*box), QSize(123, 1500));
    EXPECT_TRUE(Edit(1007)->hasFocus());
    messages.Clear();
    Type(1007, "99x");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(OwnSize(*box), QSize(123, 1500));

    // Not a number: its own message, and nothing applied, not even the
    // fields that are right.
    messages.Clear();
    Edit(1007)->setText(QStringLiteral("40"));
    Type(1005, "x");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Please enter a number.");
    EXPECT_EQ(box->Corner(0).y(), 200);
    EXPECT_EQ(OwnSize(*box).height(), 1500);
}

// A number is read when the operator leaves its field or presses Enter, as a
// dialog's fields are: the keystrokes on the way move nothing and draw no
// message, the box moves once, and one Undo takes the entry back. A number
// that reads two ways gets its message once, when the field is left.
TEST_F(ElementFormsTest, AFieldIsReadWhenTheOperatorLeavesIt)
{
    CSignData document;
    InstallDesignForms();
    auto frame = ShowFrame(document, 1000, 700);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    CBox* box = NewBox(CRect(100, 200, 600, 500));
    ASSERT_TRUE(frame->ShowElementView(box));
    auto* x = frame->GetRightPane()->findChild<QLineEdit*>(QStringLiteral("1002"));
    MessageRecorder messages;
    const auto typeKeyByKey = [&](const QString& text) {
        x->setFocus();
        x->selectAll();
        for (const QChar key : text) {
            QTest::keyClicks(x, QString(key));
            EXPECT_EQ(box->Corner(0).x(), 100) << "typed so far: " << x->text().toStdString();
            EXPECT_TRUE(messages.Empty()) << "typed so far: " << x->text().toStdString();
        }
    };

    typeKeyByKey(QStringLiteral("12.5"));
    QTest::keyClick(x, Qt::Key_Tab);
    EXPECT_FALSE(x->hasFocus());
    EXPECT_EQ(box->Corner(0).x(), 125);
    EXPECT_TRUE(messages.Empty());
    ASSERT_TRUE(frame->SendCommand(57643));
    const auto* undone = dynamic_cast<CBox*>(g_ElementList.GetAt(0));
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->Corner(0).x(), 100) << "back where it was before the entry, in one step";
    frame->UpdateCommands();
    EXPECT_FALSE(frame->Command(57643)->isEnabled());

    box = const_cast<CBox*>(undone);
    ASSERT_TRUE(frame->ShowElementView(box));
    x = frame->GetRightPane()->findChild<QLineEdit*>(QStringLiteral("1002"));
    typeKeyByKey(QStringLiteral("1,250"));
    QTest::keyClick(x, Qt::Key_Tab);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text,
        "The number \"1,250\" can be read as 1250 or as 1.25.\nPlease enter 1250 or 1.25, whichever is meant.");
    EXPECT_TRUE(x->hasFocus());
    EXPECT_EQ(box->Corner(0).x(), 100);

    // A click on the canvas leaves the field too: it reads the field first.
    messages.Clear();
    TypeOver(x, QStringLiteral("125"));
    CDesignView* canvas = frame->GetDesignView();
    QTest::mouseClick(canvas->viewport(), Qt::LeftButton, Qt::NoModifier, canvas->LogicalToDevice({ 50, 50 }));
    EXPECT_EQ(box->Corner(0).x(), 1250);
    EXPECT_TRUE(messages.Empty());

    frame.reset();
    SetRightPaneFactory(nullptr);
}

// A form's edit changes the label as a canvas edit does: the title marks it
// and Exit asks to save it, whether the operator left the field or went on
// to another element; showing a form, or a label just saved, asks nothing.
TEST_F(ElementFormsTest, AFormsEditMarksTheLabelChanged)
{
    CSignData document;
    InstallDesignForms();
    auto frame = ShowFrame(document, 1000, 700);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    CBox* first = NewBox(CRect(100, 200, 600, 500));
    CBox* second = NewBox(CRect(700, 200, 900, 500));
    MessageRecorder messages;
    const auto exitAsks = [&] {
        messages.Clear();
        messages.Answer(IDNO);
        EXPECT_TRUE(frame->SaveModified());
        return messages.Messages().size() == 1;
    };

    ASSERT_TRUE(frame->ShowElementView(first));
    ASSERT_TRUE(frame->ShowElementView(second));
    EXPECT_FALSE(exitAsks()) << "showing forms changes nothing";
    EXPECT_FALSE(frame->isWindowModified());

    auto* x = frame->GetRightPane()->findChild<QLineEdit*>(QStringLiteral("1002"));
    TypeOver(x, QStringLiteral("75"));
    QTest::keyClick(x, Qt::Key_Tab);
    EXPECT_EQ(second->Corner(0).x(), 750);
    EXPECT_TRUE(frame->isWindowModified());
    EXPECT_TRUE(exitAsks());

    // Saved: nothing to ask until the next edit, which the pane hands to the
    // history only when it shows another element.
    document.SetModifiedFlag(false);
    ASSERT_TRUE(frame->ShowElementView(first));
    EXPECT_FALSE(exitAsks());
    auto* noPrint = frame->GetRightPane()->findChild<QCheckBox*>(QStringLiteral("1133"));
    ASSERT_NE(noPrint, nullptr);
    QTest::mouseClick(noPrint, Qt::LeftButton);
    ASSERT_TRUE(first->IsNoPrint());
    ASSERT_TRUE(frame->ShowElementView(second));
    EXPECT_TRUE(exitAsks());

    frame.reset();
    SetRightPaneFactory(nullptr);
}

// The box form and the status bar in a session whose locale comes from LANG,
// as the program meets it: the test runs itself again in a German session.
TEST_F(ElementFormsTest, FieldsInAGermanSession)
{
    EXPECT_TRUE(PassInSession(
        QStringLiteral("de_DE.UTF-8"), QStringLiteral("ElementFormsSessionLocale.DISABLED_TakeCommaDecimals")));
}

namespace
{
class ElementFormsSessionLocale : public ElementFormsTest
{
protected:
    void SetUp() override
    {
        if (SessionChildLocale().isEmpty())
            GTEST_SKIP() << "started only by FieldsInAGermanSession";
        ElementFormsTest::SetUp();
        CScriptLocale::Reset();
    }
};
}

TEST_F(ElementFormsSessionLocale, DISABLED_TakeCommaDecimals)
{
    ASSERT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
    CSignData document;
    InstallDesignForms();
    auto frame = ShowFrame(document, 1000, 700);
    CBox* box = NewBox(CRect(100, 200, 600, 500));
    ASSERT_TRUE(frame->ShowElementView(box));
    auto* form = qobject_cast<CBoxView*>(frame->GetRightPane());
    ASSERT_NE(form, nullptr);
    auto* x = form->findChild<QLineEdit*>(QStringLiteral("1002"));
    EXPECT_EQ(x->text(), QStringLiteral("10,0"));
    MessageRecorder messages;
    EnterText(x, QStringLiteral("5,5"));
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(box->Corner(0).x(), 55);
    EXPECT_EQ(frame->StatusPane(32878)->text(), QStringLiteral("5,5; 20,0"));
}

// The fields show the operator's decimal separator and take it; a number in
// the other form is taken where it reads one way and refused, with both
// readings, where it reads two; a refused entry leaves the box as it was.
TEST_F(ElementFormsTest, FieldsShowAndTakeTheLocalesNumbers)
{
    const struct {
        QLocale locale;
        const char* shownX;
        const char* typedX; // to 5.5 mm
        const char* other; // the other form, also 5.5 mm
        const char* twoWays;
        const char* message;
    } cases[] = {
        { QLocale::c(), "10.0", "5.5", "5,5", "1,250",
            "The number \"1,250\" can be read as 1250 or as 1.25.\nPlease enter 1250 or 1.25, whichever is meant." },
        { QLocale(QLocale::German, QLocale::Germany), "10,0", "5,5", "5.5", "1.250",
            "The number \"1.250\" can be read as 1250 or as 1,25.\nPlease enter 1250 or 1,25, whichever is meant." },
        { QLocale(QLocale::English, QLocale::UnitedStates), "10.0", "5.5", "5,5", "1,250",
            "The number \"1,250\" can be read as 1250 or as 1.25.\nPlease enter 1250 or 1.25, whichever is meant." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        CScriptLocale::Set(c.locale);
        CBox* box = NewBox(CRect(100, 200, 600, 500));
        Show<CBoxView>(box);
        EXPECT_EQ(Edit(1002)->text(), QLatin1String(c.shownX));

        MessageRecorder messages;
        Type(1002, QLatin1String(c.typedX));
        EXPECT_EQ(box->Corner(0).x(), 55);
        Type(1002, QLatin1String(c.other));
        EXPECT_EQ(box->Corner(0).x(), 55);
        EXPECT_TRUE(messages.Empty());
        m_form->UpdatePosition();
        EXPECT_EQ(Edit(1002)->text(), QLatin1String(c.typedX));

        // Two readings: refused with both, and the width as it was.
        Type(1008, QLatin1String(c.twoWays));
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text, QLatin1String(c.message));
        EXPECT_EQ(OwnSize(*box).width(), 500);
    }
}

TEST_F(ElementFormsTest, BoxChecksNameAndRotation)
{
    CBox* box = NewBox(CRect(100, 100, 600, 400));
    box->SetName(QStringLiteral("Box1"));
    NewBox(CRect(0, 0, 50, 50))->SetName(QStringLiteral("Frame"));
    Show<CBoxView>(box);
    EXPECT_EQ(Edit(1050)->text(), "Box1");

    MessageRecorder messages;
    Type(1050, "Lid ");
    EXPECT_EQ(box->GetName(), "Lid");
    EXPECT_EQ(Edit(1050)->text(), "Lid "); // the field keeps what was typed
    // Every keystroke renames; the one that makes a name of another element
    // is refused with the check's message.
    Type(1050, "frame");
    EXPECT_EQ(box->GetName(), "fram");
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63061 });

    m_form->findChild<QCheckBox*>(QStringLiteral("1133"))->click();
    EXPECT_TRUE(box->IsNoPrint());
    m_form->findChild<QCheckBox*>(QStringLiteral("1203"))->click();
    EXPECT_TRUE(box->IsFilled());

    // Turned in the form: the first corner stays, the sides keep their lengths.
    ChooseRotation(1);
    EXPECT_EQ(box->GetRotation(), 90);
    EXPECT_EQ(box->Corner(0), QPoint(100, 100));
    EXPECT_EQ(OwnSize(*box), QSize(500, 300));
    EXPECT_EQ(box->GetBounds(), CRect(-200, 100, 100, 600));
}

TEST_F(ElementFormsTest, BoxTurnedOnTheCanvasShowsItsOwnSides)
{
    CBox* box = NewBox(CRect(100, 100, 600, 400));
    Show<CBoxView>(box);
    const int angle = g_RotationAngle;
    g_RotationAngle = 90;
    box->Rotate(nullptr);
    g_RotationAngle = angle;
    ASSERT_EQ(box->GetRotation(), 90);
    m_form->UpdatePosition();
    EXPECT_EQ(Edit(1008)->text(), "50.0");
    EXPECT_EQ(Edit(1007)->text(), "30.0");
    EXPECT_EQ(m_form->findChild<QComboBox*>(QStringLiteral("1012"))->currentIndex(), 1);
}

TEST_F(ElementFormsTest, FormsWritingTheirFieldsApplyNothing)
{
    CBox* box = NewBox(CRect(100, 100, 600, 400));
    Show<CBoxView>(box);
    // The canvas moved the box and changed its outline behind the form.
    box->SetRect(nullptr, CRect(300, 300, 400, 400));
    box->m_lineWidth = 30;
    m_form->UpdatePosition();
    EXPECT_EQ(Edit(1002)->text(), "30.0");
    EXPECT_EQ(box->m_lineWidth, 30);
    EXPECT_EQ(OwnSize(*box), QSize(100, 100));
}

TEST_F(ElementFormsTest, InchesAreStoredInTenthsAndShownWithTwoDecimals)
{
    g_GuideCtrl.m_displayUnit = 1;
    CBox* box = NewBox(CRect(254, 254, 508, 381));
    Show<CBoxView>(box);
    EXPECT_EQ(Edit(1002)->text(), "1.00");
    EXPECT_EQ(Edit(1007)->text(), "0.50");
    for (int caption : { 1019, 1020, 1021, 1022, 1030 })
        EXPECT_EQ(m_form->findChild<QLabel*>(QString::number(caption))->text(), "inches") << caption;

    MessageRecorder messages;
    Type(1008, "1");
    EXPECT_EQ(OwnSize(*box).width(), 254);
    m_form->UpdatePosition();
    EXPECT_EQ(Edit(1008)->text(), "1.00");
    // The inch limit is 60, not 1500 mm converted.
    Type(1008, "61");
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].text, "Please enter a number between -60 and 60.");
    EXPECT_EQ(OwnSize(*box).width(), 254);
}

TEST_F(ElementFormsTest, LineEndFollowsLengthAndRotation)
{
    auto* line = static_cast<CLine*>(g_ElementList.CreateElement(QStringLiteral("CLine")));
    line->m_start = QPoint(50, 200);
    line->m_end = QPoint(150, 200);
    line->m_thickness = 5;
    line->RecalcRects(nullptr);
    Show<CLineView>(line);
    EXPECT_EQ(Edit(1024)->text(), "5.0");
    EXPECT_EQ(Edit(1025)->text(), "20.0");
    EXPECT_EQ(Edit(1028)->text(), "10.0");
    EXPECT_EQ(Edit(1013)->text(), "0.5");

    struct Case {
        int rotation;
        QPoint end;
    };
    for (const Case& c :
        { Case { 3, { 50, 100 } }, Case { 2, { -50, 200 } }, Case { 1, { 50, 300 } }, Case { 0, { 150, 200 } } }) {
        ChooseRotation(c.rotation);
        EXPECT_EQ(line->m_start, QPoint(50, 200));
        EXPECT_EQ(line->m_end, c.end) << c.rotation;
        EXPECT_EQ(line->GetRotation(), c.rotation * 90);
    }

    // The end keeps the typed length in whole tenths.
    MessageRecorder messages;
    Type(1024, "-20");
    EXPECT_TRUE(messages.Empty());
    Type(1028, "16.1");
    EXPECT_EQ(line->m_start.x(), -200);
    EXPECT_EQ(line->m_end.x(), -39);
    Type(1013, "1");
    EXPECT_EQ(line->m_thickness, 10);
    m_form->UpdatePosition();
    EXPECT_EQ(Edit(1028)->text(), "16.1");
}

TEST_F(ElementFormsTest, RegionTurnsAboutItsOrigin)
{
    auto* region = static_cast<CRegion*>(g_ElementList.CreateElement(QStringLiteral("CRegion")));
    region->SetRect(0, 500, 500, 800, 600);
    region->RecalcRects(nullptr);
    Show<CRegionView>(region);
    EXPECT_EQ(m_form->findChild<QLineEdit*>(QStringLiteral("1050")), nullptr);
    EXPECT_EQ(m_form->findChild<QCheckBox*>(QStringLiteral("1133")), nullptr);

    struct Case {
        int rotation;
        CRect rect;
    };
    for (const Case& c : { Case { 1, { 400, 500, 500, 800 } }, Case { 2, { 200, 400, 500, 500 } },
             Case { 3, { 500, 200, 600, 500 } }, Case { 0, { 500, 500, 800, 600 } } }) {
        ChooseRotation(c.rotation);
        EXPECT_EQ(region->GetRect(), c.rect) << c.rotation;
        EXPECT_EQ(region->GetBounds(), c.rect) << c.rotation;
        EXPECT_EQ(region->m_origin, QPoint(500, 500));
        m_form->UpdatePosition();
        EXPECT_EQ(Edit(1008)->text(), "30.0");
        EXPECT_EQ(Edit(1007)->text(), "10.0");
    }
}

TEST_F(ElementFormsTest, OneUndoTakesBackAShowingOfTheForm)
{
    CSignData document;
    InstallDesignForms();
    auto frame = ShowFrame(document, 1000, 700);
    CBox* box = NewBox(CRect(100, 100, 600, 400));
    box->m_lineWidth = 4;

    ASSERT_TRUE(frame->ShowElementView(box));
    auto* form = qobject_cast<CBoxView*>(frame->GetRightPane());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetElement(), box);
    const auto edit = [&](int id, const QString& text) {
        auto* field = form->findChild<QLineEdit*>(QString::number(id));
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    edit(1002, "20");
    edit(1008, "70");
    edit(1013, "1");
    EXPECT_EQ(box->Corner(0).x(), 200);
    EXPECT_EQ(box->m_lineWidth, 10);
    // The status bar shows where the typed figures put the box, as a drag does.
    const CRect moved = box->GetBounds();
    EXPECT_EQ(frame->StatusPane(32878)->text(), QString::asprintf("%.1f,%.1f", moved.left / 10.0, moved.top / 10.0));

    // Selected again: the same form, with what the operator typed.
    ASSERT_TRUE(frame->ShowElementView(box));
    EXPECT_EQ(frame->GetRightPane(), form);
    EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("1008"))->text(), "70");

    ASSERT_TRUE(g_UndoCtrl.Undo(frame->GetDesignView()));
    CElement* restored = g_ElementList.GetAt(0);
    const auto* undone = dynamic_cast<CBox*>(restored);
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->Corner(0), QPoint(100, 100));
    EXPECT_EQ(OwnSize(*undone), QSize(500, 300));
    EXPECT_EQ(undone->m_lineWidth, 4);
    EXPECT_FALSE(g_UndoCtrl.Undo(frame->GetDesignView()));

    frame.reset();
    SetRightPaneFactory(nullptr);
}

// The canvas keeps its zoom whichever form the right pane shows, so that the
// label stays under the mouse; a change of the window's size fits it again.
TEST_F(ElementFormsTest, TheCanvasKeepsItsZoomWhicheverFormShows)
{
    CSignData document;
    InstallDesignForms();
    auto frame = ShowFrame(document, 1000, 700);
    CDesignView* canvas = frame->GetDesignView();
    canvas->ZoomToFit();
    CBox* box = NewBox(CRect(100, 100, 600, 400));
    CElement* text = g_ElementList.CreateElement(QStringLiteral("CText"));
    CElement* barcode = g_ElementList.CreateElement(QStringLiteral("CCode128"));
    const int zoom = canvas->GetZoom();
    for (CElement* element : { static_cast<CElement*>(box), text, barcode, static_cast<CElement*>(nullptr), text }) {
        ASSERT_TRUE(frame->ShowElementView(element));
        QCoreApplication::processEvents();
        EXPECT_EQ(canvas->GetZoom(), zoom) << frame->GetRightTemplate();
        EXPECT_EQ(canvas->GetZoomMode(), CDesignView::kZoomFit);
    }
    frame->resize(600, 450);
    QCoreApplication::processEvents();
    EXPECT_LT(canvas->GetZoom(), zoom) << "a smaller window fits the label again";

    frame.reset();
    SetRightPaneFactory(nullptr);
}
