/*
 * Shows the property forms for symbols, arc texts and pictures in a real frame, types and clicks
 * in them, and checks the element behind each form, the canvas and the undo. A test makes an
 * element with NewSymbol, NewArc or NewImage, opens its form with Show and reaches the controls by
 * number with Control, Type and Activate. Show replaces the right pane, so control lookups refer
 * to the form shown last. The element list, data tree, undo, clock and display unit are global and
 * have to be put back after a test.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/MainFrame.h"
#include "design/ArcTextView.h"
#include "design/DataSourcePanel.h"
#include "design/DesignView.h"
#include "design/ImageView.h"
#include "design/SymbolView.h"
#include "design/Tab.h"
#include "design/core/GuideCtrl.h"
#include "model/ArcText.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Symbol.h"
#include "model/Text.h"
#include "model/UndoCtrl.h"
#include "model/ui/ImageSelect.h"
#include "model/ui/SymbolSelect.h"
#include "platform/Ansi.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "tests/common/LabelStock.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"
#include "variables/DataTree.h"
#include "variables/DateTime.h"

namespace
{
// The forms as the frame shows them: an undo snapshot first, then the form of
// the element's kind in the right pane, beside a real canvas.
class SymbolArcPictureFormsTest : public ::testing::Test
{
protected:
    // The window has to be active before a test starts, because several checks depend on keyboard
    // focus moving between fields. The fatal assertion skips the test body if that does not
    // happen.
    void SetUp() override
    {
        ResetLabelState();
        SelectTestStock();
        InstallDesignForms();
        m_frame = ShowFrame(m_document, 1200, 800);
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    }
    void TearDown() override
    {
        // The frame is destroyed first, while the document and the installed form factory it was
        // made with still exist. The date sheet, clock and display unit follow because single
        // tests change them.
        m_frame.reset();
        SetRightPaneFactory(nullptr);
        CDateTime::SetPropertySheet({});
        SetClockSource({});
        g_GuideCtrl.m_displayUnit = 0;
        ResetLabelState();
    }

    // A form of another kind makes the cast null and fails the check. The checks are not fatal
    // because a function that returns a value cannot use gtest's ASSERT macros, so callers that go
    // on with the form test it themselves. Each call also starts a new undo step.
    template <class Form> Form* Show(CElement* element)
    {
        EXPECT_TRUE(m_frame->ShowElementView(element));
        auto* form = qobject_cast<Form*>(m_frame->GetRightPane());
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Controls carry their number as object name. The search starts at the current right pane each
    // time, so a pointer from before a new Show should not be kept.
    template <class W = QWidget> W* Control(int id) const
    {
        return m_frame->GetRightPane()->findChild<W*>(QString::number(id));
    }
    // Replaces the field's text keystroke by keystroke, as the operator
    // does, and presses Enter.
    void Type(QLineEdit* edit, const QString& text)
    {
        EnterText(edit, text);
    }
    void Type(int id, const QString& text) { Type(Control<QLineEdit>(id), text); }
    void Activate(QComboBox* combo, int index)
    {
        ChooseEntry(combo, index);
    }
    void Activate(int id, int index) { Activate(Control<QComboBox>(id), index); }
    // Finds the entry by its stored kind, not by its position, and fails if the panel does not
    // offer that kind.
    void ChooseKind(CDataSourcePanel* panel, int kind)
    {
        const int index = panel->m_kindList->findData(kind);
        ASSERT_GE(index, 0) << kind;
        Activate(panel->m_kindList, index);
    }
    QImage Canvas() const { return m_frame->GetDesignView()->viewport()->grab().toImage(); }

    // Places the symbol at 100 by 100 tenths of a millimetre, which the form shows as 10.0.
    // ApplyProperties comes last so that it works on the finished position, size and character.
    static CSymbol* NewSymbol(const QString& name, QChar character)
    {
        auto* symbol = static_cast<CSymbol*>(g_ElementList.CreateElement(QStringLiteral("CSymbol")));
        symbol->m_name = name;
        symbol->m_run.m_x = 100;
        symbol->m_run.m_y = 100;
        symbol->m_run.SetPointSize(24);
        symbol->SetCharacter(character);
        symbol->ApplyProperties();
        return symbol;
    }
    // The radius of 250 tenths shows as 25.0 in the form, and later checks use the text "ROUND"
    // and this radius as the state to return to.
    static CArcText* NewArc(const QString& name)
    {
        auto* arc = static_cast<CArcText*>(g_ElementList.CreateElement(QStringLiteral("CArcText")));
        arc->m_name = name;
        arc->m_centre = QPoint(400, 400);
        arc->m_radius = 250;
        arc->m_font.SetHeight(60, true);
        arc->m_designText = QStringLiteral("ROUND");
        arc->ApplyProperties();
        return arc;
    }
    // A picture of a horizontal grey ramp, so that each dithering method
    // reduces it to its own pattern.
    QString RampFile(const QString& name, int width = 80, int height = 40)
    {
        QImage ramp(width, height, QImage::Format_RGB32);
        // The grey depends on x alone: for a width of 80 it is 0 at the left, 127 in the middle
        // and 251 in the last column. Saving under a name already used overwrites that file, which
        // the reload test needs.
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y)
                ramp.setPixel(x, y, qRgb(x * 255 / width, x * 255 / width, x * 255 / width));
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(ramp.save(path));
        return path;
    }
    // The file is named after the element, so elements in one test need different names to keep
    // separate pictures. The bitmap is 80 by 40 pixels whatever rectangle is given, so a rectangle
    // of another proportion stretches it.
    CImage* NewImage(const QString& name, const CRect& rect)
    {
        auto* image = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
        image->m_name = name;
        EXPECT_TRUE(image->LoadFromFile(nullptr, RampFile(name + QStringLiteral(".png")), 0, false));
        image->m_designPath = image->m_path;
        image->m_origin = QPoint(rect.left, rect.top);
        image->m_rect = rect;
        image->ApplyProperties();
        return image;
    }
    void ExpectRefusedSources(CElement* element, const std::function<CDataSourcePanel*()>& panelOf);
    static QSize Size(const CImage* image) { return { image->m_rect.Width(), image->m_rect.Height() }; }

    // Holds the picture files and removes them with the fixture.
    QTemporaryDir m_dir;
    // Declared before the frame that shows it, so it is also destroyed after it.
    CSignData m_document;
    std::unique_ptr<CMainFrame> m_frame;
};
}

// ---- Symbol form ------------------------------------------------------------

TEST_F(SymbolArcPictureFormsTest, SymbolCharacterListShowsAndSetsTheCharacter)
{
    CSymbol* symbol = NewSymbol(QStringLiteral("Mark"), QLatin1Char('A'));
    auto* form = Show<CSymbolView>(symbol);
    ASSERT_NE(form, nullptr);
    QListWidget* list = form->m_characterList;
    // The list runs from code 33 to 254, 222 entries, so the row is the code less 33: 'A' is 65
    // and sits in row 32.
    ASSERT_EQ(list->count(), 222);
    EXPECT_EQ(list->item(0)->text(), "!");
    EXPECT_EQ(list->currentRow(), 'A' - 33);
    EXPECT_EQ(form->m_characterCaption->text(), "A");
    EXPECT_EQ(form->m_codeCaption->text(), "65");

    // Codes above 127 are the single-byte codes, whatever their Unicode value.
    for (int code : { 34, 128, 200, 254 }) {
        SCOPED_TRACE(code);
        list->setCurrentRow(code - 33);
        // The expected character comes from the single byte through the ANSI conversion, so code
        // 200 is compared as that code page's character and not as the number 200 in Unicode.
        const char byte = char(code);
        const QString character = FromAnsi(&byte, 1);
        EXPECT_EQ(symbol->m_designValue, character);
        EXPECT_EQ(symbol->GetValue(), character);
        EXPECT_EQ(form->m_characterCaption->text(), character);
        EXPECT_EQ(form->m_codeCaption->text(), QString::number(code));
    }
}

// Positions drop the part below a tenth of a millimetre: 12.36 is 123.6 tenths and becomes 123,
// and -4.56 becomes -45, towards zero and not down to -46. The arc form rounds instead, so the two
// must not share this expectation.
TEST_F(SymbolArcPictureFormsTest, SymbolPositionIsTruncatedAndRotationFollowsTheRun)
{
    CSymbol* symbol = NewSymbol(QStringLiteral("Turned"), QLatin1Char('B'));
    symbol->m_run.SetRotation(270);
    symbol->ApplyProperties();
    Show<CSymbolView>(symbol);
    EXPECT_EQ(Control<QComboBox>(1012)->currentIndex(), 3);
    EXPECT_EQ(Control<QLineEdit>(1002)->text(), "10.0");

    Type(1002, QStringLiteral("12.36"));
    EXPECT_EQ(symbol->m_run.m_x, 123);
    Type(1005, QStringLiteral("-4.56"));
    EXPECT_EQ(symbol->m_run.m_y, -45);
    Activate(1012, 1);
    EXPECT_EQ(symbol->GetRunRotation(), 90);
    // The font turns the other way round and counts tenths of a degree, so 90 on the form is (360
    // - 90) * 10 = 2700 here. The position must not move with the turn.
    EXPECT_EQ(symbol->m_run.GetFont()->m_logFont.lfEscapement, 2700);
    EXPECT_EQ(symbol->m_run.m_x, 123);

    // The canvas turns it; the form reads the turn back from the run.
    symbol->m_run.SetRotation(180);
    // The run was changed behind the form's back, so the form has to be told to read it again.
    qobject_cast<CSymbolView*>(m_frame->GetRightPane())->UpdatePosition();
    EXPECT_EQ(Control<QComboBox>(1012)->currentIndex(), 2);
}

TEST_F(SymbolArcPictureFormsTest, SymbolSizeThatReadsAsNoneIsNotApplied)
{
    CSymbol* symbol = NewSymbol(QStringLiteral("Sized"), QLatin1Char('C'));
    Show<CSymbolView>(symbol);
    auto* size = Control<QComboBox>(1040);
    EXPECT_GT(size->count(), 10);
    // A reference to the run's font, so each later read sees the current height.
    const CLogFont& font = *symbol->m_run.GetFont();
    struct Case {
        const char* typed;
        double points; // 0: the height stays
    };
    // The number at the start counts and text after it is ignored, so "18 pt" is 18 and ".5" is
    // half a point. Zero, a negative number or no number at all must leave the height alone.
    const Case cases[]
        = { { "36", 36 }, { "18 pt", 18 }, { "0", 0 }, { "pt", 0 }, { "-5", 0 }, { ".5", 0.5 }, { "0000", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const int before = font.m_logFont.lfHeight;
        EnterText(size->lineEdit(), QString::fromLatin1(c.typed));
        // Measured again at its new height, a face can differ by a tenth.
        if (c.points > 0)
            EXPECT_NEAR(font.m_logFont.lfHeight, font.PointsToHeight(c.points), 1);
        else
            EXPECT_EQ(font.m_logFont.lfHeight, before);
        EXPECT_GT(font.m_logFont.lfHeight, 0);
    }

    // An entry chosen from the list.
    const int index = size->findText(QStringLiteral("72"));
    ASSERT_GE(index, 0);
    Activate(size, index);
    EXPECT_EQ(font.m_logFont.lfHeight, font.PointsToHeight(72));
    EXPECT_EQ(symbol->m_textBox.Height(), font.m_logFont.lfHeight);

    // Resizing on the canvas scales by the height it kept.
    symbol->m_trackStart = symbol->GetBounds();
    symbol->m_track = symbol->m_trackStart;
    symbol->m_track.bottom += symbol->m_trackStart.Height();
    symbol->ApplyTrackRect(nullptr);
    EXPECT_NEAR(font.m_logFont.lfHeight, 2 * font.PointsToHeight(72), 2);
}

// Picking a new face may change the height in units, since faces differ in their metrics, but the
// point size, the rotation and the full character list have to survive.
TEST_F(SymbolArcPictureFormsTest, SymbolPickKeepsTheListTheSizeAndTheTurn)
{
    CSymbol* symbol = NewSymbol(QStringLiteral("Picked"), QLatin1Char('D'));
    symbol->m_run.SetRotation(90);
    symbol->ApplyProperties();
    auto* form = Show<CSymbolView>(symbol);
    const QString shownSize = form->m_sizeBox->currentText();
    EXPECT_EQ(shownSize, "24");
    QString face;

    // Cancelled: nothing changes.
    WhenOpen([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    form->m_pickButton->click();
    EXPECT_EQ(symbol->m_designValue, "D");

    WhenOpen([&face](QWidget* w) {
        auto* picker = qobject_cast<CSymbolSelect*>(w);
        ASSERT_NE(picker, nullptr);
        QListWidget* faces = picker->FaceList();
        ASSERT_GT(faces->count(), 1);
        // Takes a row other than the current one, so that the face really changes.
        faces->setCurrentRow(faces->currentRow() == 0 ? 1 : 0);
        face = faces->currentItem()->text();
        picker->CharacterList()->setCurrentIndex(183 - CSymbolSelect::kFirstCode);
        picker->accept();
    });
    form->m_pickButton->click();
    const char byte = char(183);
    EXPECT_EQ(symbol->m_designValue, FromAnsi(&byte, 1));
    EXPECT_EQ(symbol->m_run.GetFont()->m_logFont.lfFaceName, face);
    // The size in points again, in the new face.
    EXPECT_EQ(form->m_sizeBox->currentText(), shownSize);
    EXPECT_NEAR(symbol->m_run.GetFont()->m_logFont.lfHeight, symbol->m_run.GetFont()->PointsToHeight(24), 1);
    EXPECT_GT(symbol->m_run.GetFont()->m_logFont.lfHeight, 47);
    EXPECT_EQ(symbol->GetRunRotation(), 90);
    EXPECT_EQ(form->m_characterList->count(), 222);
    // Code 183 is row 150 of the form's list, counted from 33, whatever first code the picker uses
    // for its own index.
    EXPECT_EQ(form->m_characterList->currentRow(), 183 - 33);
    EXPECT_EQ(form->m_codeCaption->text(), "183");
    EXPECT_EQ(form->m_characterList->font().family(), symbol->m_run.GetFont()->MakeQFont().family());
}

// ---- Arc-text form ----------------------------------------------------------

TEST_F(SymbolArcPictureFormsTest, ArcTextIsAppliedAfterTheLastKeyOrOnLeavingTheField)
{
    CArcText* arc = NewArc(QStringLiteral("Arc"));
    auto* form = Show<CArcTextView>(arc);
    QPlainTextEdit* edit = form->m_textEdit;
    EXPECT_EQ(edit->toPlainText(), "ROUND");
    const QImage before = Canvas();

    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("WIDE LETTERS"));
    EXPECT_EQ(arc->m_designText, "ROUND");
    EXPECT_TRUE(form->IsTextPending());
    EXPECT_TRUE(form->TextTimer()->isActive());
    EXPECT_EQ(form->TextTimer()->interval(), 750);
    EXPECT_EQ(Canvas(), before);

    // The spy is made while the timer is still running, so the timeout cannot slip past it. Twelve
    // keystrokes must lead to one timeout, not one each.
    QSignalSpy fired(form->TextTimer(), &QTimer::timeout);
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_EQ(fired.count(), 1);
    EXPECT_EQ(arc->m_designText, "WIDE LETTERS");
    EXPECT_FALSE(form->IsTextPending());
    EXPECT_NE(Canvas(), before);

    // Leaving the field applies at once; the timer has nothing left to do.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("TWO"));
    EXPECT_EQ(arc->m_designText, "WIDE LETTERS");
    form->m_angleEdit->setFocus();
    EXPECT_EQ(arc->m_designText, "WIDE LETTERS\nTWO");
    EXPECT_FALSE(form->IsTextPending());
    EXPECT_FALSE(form->TextTimer()->isActive());

    // A command run from the field (a save, a print; here Actual size) takes
    // the text still waiting, as leaving the field does.
    edit->setFocus();
    // The command is meant to find the field with focus, so the test waits for the focus to arrive
    // before it types.
    ASSERT_TRUE(QTest::qWaitFor([edit] { return edit->hasFocus(); }, 60000));
    QTest::keyClicks(edit, QStringLiteral("!"));
    ASSERT_TRUE(form->IsTextPending());
    ASSERT_TRUE(m_frame->SendCommand(32782));
    EXPECT_EQ(arc->m_designText, "WIDE LETTERS\nTWO!");
    EXPECT_FALSE(form->IsTextPending());
}

// The centre is rounded to the nearest tenth, 12.36 to 124 and 12.34 to 123, and the square around
// the arc follows as centre plus and minus the radius.
TEST_F(SymbolArcPictureFormsTest, ArcCentreRoundsAndAnEmptyOrZeroRadiusIsIgnored)
{
    CArcText* arc = NewArc(QStringLiteral("Circle"));
    Show<CArcTextView>(arc);
    EXPECT_EQ(Control<QLineEdit>(1110)->text(), "25.0");
    Type(1002, QStringLiteral("12.36"));
    EXPECT_EQ(arc->m_centre.x(), 124);
    Type(1005, QStringLiteral("12.34"));
    EXPECT_EQ(arc->m_centre.y(), 123);
    EXPECT_EQ(arc->m_square, CRect(124 - 250, 123 - 250, 124 + 250, 123 + 250));

    MessageRecorder messages;
    struct Case {
        const char* typed;
        int radius;
        int messages;
    };
    // Each entry ended with Enter; the refused ones leave the radius as it was.
    const Case cases[] = { { "", 250, 0 }, { "0", 250, 0 }, { "0.0", 250, 0 }, { "30.06", 301, 0 }, { ".04", 301, 1 },
        { "1600", 301, 2 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(1110, QString::fromLatin1(c.typed));
        EXPECT_EQ(arc->m_radius, c.radius);
        EXPECT_EQ(int(messages.Messages().size()), c.messages);
    }

    // The angle is a whole number of degrees below a full turn.
    messages.Clear();
    Type(1029, QStringLiteral("45"));
    EXPECT_EQ(arc->m_startAngle, 45);
    // 360 would be the same direction as 0; it is refused with a message and the 45 stays.
    Type(1029, QStringLiteral("360"));
    EXPECT_EQ(arc->m_startAngle, 45);
    EXPECT_EQ(messages.Ids().size(), 1u);

    Activate(1177, 2);
    Activate(1558, 1);
    EXPECT_EQ(arc->m_alignment, 2);
    EXPECT_EQ(arc->m_direction, 1);
}

TEST_F(SymbolArcPictureFormsTest, ArcFontStyleSizeAndFace)
{
    CArcText* arc = NewArc(QStringLiteral("Styled"));
    auto* form = Show<CArcTextView>(arc);
    // Bound once to the arc's own font, so every check below reads its current state.
    const LOGFONT& lf = arc->m_font.m_logFont;
    struct Case {
        int style;
        int weight;
        int italic;
    };
    // Style 1 adds italic, 2 adds bold and 3 both. The order 3, 1, 2, 0 makes weight and italic
    // each go on and off again, so a flag that is set but never cleared is noticed. Regular is
    // weight 0 here, not 400.
    for (const Case& c : { Case { 3, 700, 1 }, Case { 1, 0, 1 }, Case { 2, 700, 0 }, Case { 0, 0, 0 } }) {
        SCOPED_TRACE(c.style);
        Activate(1039, c.style);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
    }
    Control<QCheckBox>(1038)->click();
    Control<QCheckBox>(1037)->click();
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 1);

    QLineEdit* size = form->m_sizeBox->lineEdit();
    Type(size, QStringLiteral("20"));
    EXPECT_EQ(lf.lfHeight, arc->m_font.PointsToHeight(20));
    Type(size, QStringLiteral("0"));
    EXPECT_EQ(lf.lfHeight, arc->m_font.PointsToHeight(20));

    // A face is always chosen; each shows the picture of a scalable face.
    QListWidget* faces = form->m_faceList;
    ASSERT_GT(faces->count(), 1);
    // Converted to a format with alpha, since the check needs the corner to be transparent and one
    // pixel of the drawing to have its exact blue.
    const QImage image = faces->item(0)->icon().pixmap(14, 14).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(image.pixel(6, 1) & 0xFFFFFF, 0x0000A0u);
    ASSERT_NE(faces->currentItem(), nullptr);
    const int other = faces->currentRow() == 0 ? 1 : 0;
    faces->setCurrentRow(other);
    EXPECT_EQ(lf.lfFaceName, faces->item(other)->text());
    // Clearing the selection must not leave the list without a face; the one in use is selected
    // again.
    faces->clearSelection();
    ASSERT_EQ(faces->selectedItems().size(), 1);
    EXPECT_EQ(faces->selectedItems().front()->text(), lf.lfFaceName);
}

// The clock and the date sheet are replaced before the kind is chosen, because choosing it opens
// the sheet and formats the date at once. The source kind changes immediately, while the resulting
// "2023" goes through the same delay as typed text.
TEST_F(SymbolArcPictureFormsTest, ArcPanelWritesADateIntoTheTextAndDefersIt)
{
    SetClockSource([] { return qint64(1700000000); }); // 14 November 2023
    CDateTime::SetPropertySheet([](QWidget*, CDateTime& v, const QString&) {
        v.m_format = QStringLiteral("%Y");
        return true;
    });
    CArcText* arc = NewArc(QStringLiteral("Dated"));
    auto* form = Show<CArcTextView>(arc);
    ChooseKind(form->Panel(), kSourceDateTime);
    EXPECT_EQ(arc->m_sourceKind, kSourceDateTime);
    EXPECT_EQ(form->m_textEdit->toPlainText(), "2023");
    EXPECT_TRUE(form->IsTextPending());
    QSignalSpy fired(form->TextTimer(), &QTimer::timeout);
    ASSERT_TRUE(fired.wait(5000));
    EXPECT_EQ(arc->m_designText, "2023");
}

// ---- Picture form -----------------------------------------------------------

TEST_F(SymbolArcPictureFormsTest, PictureKeepsItsProportionsFromTheSideTyped)
{
    CImage* image = NewImage(QStringLiteral("Logo"), CRect(100, 100, 500, 300));
    image->m_keepAspect = 1;
    auto* form = Show<CImageView>(image);
    EXPECT_DOUBLE_EQ(form->Page1()->AspectRatio(), 2.0);
    EXPECT_EQ(Control<QLineEdit>(1008)->text(), "40.0");

    Type(1008, QStringLiteral("25"));
    EXPECT_EQ(Control<QLineEdit>(1007)->text(), "12.5");
    EXPECT_EQ(image->m_rect, CRect(100, 100, 350, 225));
    Type(1007, QStringLiteral("10.3"));
    EXPECT_EQ(Control<QLineEdit>(1008)->text(), "20.6");
    EXPECT_EQ(Size(image), QSize(206, 103));

    // Moving keeps the size; without the rule the sides are free.
    Type(1002, QStringLiteral("20"));
    EXPECT_EQ(image->m_origin, QPoint(200, 100));
    EXPECT_EQ(Size(image), QSize(206, 103));
    // With the rule switched off a new width of 30 leaves the height at 10.3, so the picture may
    // be distorted.
    Control<QCheckBox>(1067)->click();
    EXPECT_EQ(image->m_keepAspect, 0);
    Type(1008, QStringLiteral("30"));
    EXPECT_EQ(Control<QLineEdit>(1007)->text(), "10.3");
    EXPECT_EQ(Size(image), QSize(300, 103));

    // In inches the other side is rounded to hundredths.
    Control<QCheckBox>(1067)->click();
    // Set before Show, so the form is filled in inches. The new picture has a ratio of 3, so a
    // width of 1 gives 0.333, shown as 0.33.
    g_GuideCtrl.m_displayUnit = 1;
    form = Show<CImageView>(NewImage(QStringLiteral("Inch"), CRect(0, 0, 300, 100)));
    Type(1008, QStringLiteral("1"));
    EXPECT_EQ(Control<QLineEdit>(1007)->text(), "0.33");
}

TEST_F(SymbolArcPictureFormsTest, PictureRotationTurnsByTheDifference)
{
    struct Case {
        int from;
        int to;
        bool exchanged;
    };
    // Width and height change places when the turn is a quarter either way, such as 270 to 0 or
    // 180 to 90, and stay when it is a half turn, such as 90 to 270.
    const Case cases[]
        = { { 270, 0, true }, { 0, 180, false }, { 0, 90, true }, { 90, 270, false }, { 180, 90, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 to %2").arg(c.from).arg(c.to).toStdString());
        CImage* image = NewImage(QStringLiteral("R%1_%2").arg(c.from).arg(c.to), CRect(300, 300, 700, 500));
        Show<CImageView>(image);
        // The list position is the rotation divided by 90. The picture is first turned to the
        // start value and measured there, so that the expected size refers to that state and not
        // to the unturned file.
        Activate(1012, c.from / 90);
        ASSERT_EQ(image->GetRotation(), c.from);
        const QSize size = Size(image);
        const QSize bitmap(image->GetBitmap().Width(), image->GetBitmap().Height());

        Activate(1012, c.to / 90);
        EXPECT_EQ(image->GetRotation(), c.to);
        EXPECT_EQ(Size(image), c.exchanged ? size.transposed() : size);
        EXPECT_EQ(
            QSize(image->GetBitmap().Width(), image->GetBitmap().Height()), c.exchanged ? bitmap.transposed() : bitmap);
        // The origin stays the corner the rotation puts there.
        CRect placed(300, 300, 300 + Size(image).width(), 300 + Size(image).height());
        image->PlaceByRotation(placed);
        EXPECT_EQ(image->m_rect, placed);
        EXPECT_EQ(Control<QLineEdit>(1008)->text(), QString::number(Size(image).width() / 10.0, 'f', 1));

        // A typed position keeps the rectangle placed for the rotation.
        Type(1005, QStringLiteral("30"));
        EXPECT_EQ(image->m_rect, placed);
    }
}

TEST_F(SymbolArcPictureFormsTest, PictureFolderAndExtensionAreNormalised)
{
    CImage* image = NewImage(QStringLiteral("Named"), CRect(100, 100, 300, 200));
    // The folder and extension fields are enabled for a database or element source, so one is set
    // before the form is shown.
    image->m_sourceKind = kSourceDatabase;
    image->m_sourceName = QStringLiteral("Pic");
    auto* form = Show<CImageView>(image);
    form->Tab()->setCurrentIndex(1);
    struct Case {
        const char* folder;
        const char* extension;
        const char* prefix;
        const char* suffix;
    };
    const Case cases[] = {
        { "", "jpg", "", ".jpg" },
        { "/srv/pictures/", "", "/srv/pictures/", "" },
        { "C:\\pictures\\", ".png", "C:\\pictures\\", ".png" },
        { "C:\\pictures", "bmp", "C:\\pictures\\", ".bmp" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Type(1214, QString::fromLatin1(c.folder));
        Type(Control<QComboBox>(1215)->lineEdit(), QString::fromLatin1(c.extension));
        EXPECT_EQ(image->m_prefix, QString::fromLatin1(c.prefix));
        EXPECT_EQ(image->m_suffix, QString::fromLatin1(c.suffix));
        // The field keeps what was typed.
        EXPECT_EQ(Control<QLineEdit>(1214)->text(), QString::fromLatin1(c.folder));
    }
    auto* extensions = Control<QComboBox>(1215);
    Activate(extensions, extensions->findText(QStringLiteral(".pcx")));
    EXPECT_EQ(image->m_suffix, ".pcx");

    Activate(1257, 3);
    Activate(1079, 1);
    Activate(1080, 2);
    EXPECT_EQ(image->m_fitMode, 3);
    EXPECT_EQ(image->m_horzAlign, 1);
    EXPECT_EQ(image->m_vertAlign, 2);
    // Choosing a fit mode and alignment must not disturb the prefix set by the last case.
    EXPECT_EQ(image->m_prefix, "C:\\pictures\\");
}

TEST_F(SymbolArcPictureFormsTest, PictureFormattingPageFollowsTheSourceKind)
{
    struct Case {
        int kind;
        bool fitting;
        bool naming;
    };
    // A fixed picture has nothing to fit or name, a keyboard source can be fitted, and database
    // and element sources can also have a folder and extension put around their value.
    for (const Case& c : { Case { kSourceFixed, false, false }, Case { kSourceKeyboard, true, false },
             Case { kSourceDatabase, true, true }, Case { kSourceElement, true, true } }) {
        SCOPED_TRACE(c.kind);
        CImage* image = NewImage(QStringLiteral("K%1").arg(c.kind), CRect(100, 100, 300, 200));
        image->m_sourceKind = c.kind;
        auto* form = Show<CImageView>(image);
        EXPECT_EQ(form->Page1()->Panel()->SelectedKind(), c.kind);
        form->Tab()->setCurrentIndex(1);
        for (int id : { 1257, 1079, 1080 })
            EXPECT_EQ(Control(id)->isEnabled(), c.fitting) << id;
        for (int id : { 1214, 1215 })
            EXPECT_EQ(Control(id)->isEnabled(), c.naming) << id;
        EXPECT_FALSE(Control(1444)->isEnabled());
        EXPECT_TRUE(Control<QRadioButton>(1525)->isChecked());
        EXPECT_FALSE(Control(1524)->isEnabled());
    }
    // The picture's keyboard entry has its own text.
    CDataSourcePanel panel(DataSourcePanelOptions::PictureForm());
    EXPECT_EQ(panel.m_kindList->itemText(1), LoadResString(63175));
}

TEST_F(SymbolArcPictureFormsTest, PictureReloadsOnlyWhenTheDitheringChanges)
{
    CImage* image = NewImage(QStringLiteral("Ramp"), CRect(100, 100, 500, 300));
    auto* form = Show<CImageView>(image);
    form->Tab()->setCurrentIndex(1);
    // A deep copy, so that later loading into the image cannot change the picture it is compared
    // with.
    const QImage plain = image->GetBitmap().Image().copy();

    Control<QRadioButton>(1526)->click();
    EXPECT_TRUE(Control(1524)->isEnabled());
    // The stored method is the list position plus one, because 0 means no dithering: entry 0 gives
    // 1 and entry 6 gives 7.
    EXPECT_EQ(image->m_ditherMethod, 1);
    const QImage floyd = image->GetBitmap().Image().copy();
    EXPECT_NE(floyd, plain);
    EXPECT_EQ(image->m_rect, CRect(100, 100, 500, 300));

    // The same method again does not read the file again: a changed file
    // would show.
    RampFile(QStringLiteral("Ramp.png"), 40, 40);
    Activate(1524, 0);
    EXPECT_EQ(image->GetBitmap().Image(), floyd);
    // Another method does read the file again, so the 40 pixel wide replacement now appears.
    Activate(1524, 6);
    EXPECT_EQ(image->m_ditherMethod, 7);
    EXPECT_EQ(image->GetBitmap().Width(), 40);
    Control<QRadioButton>(1525)->click();
    EXPECT_EQ(image->m_ditherMethod, 0);
    EXPECT_FALSE(Control(1524)->isEnabled());
}

// Changing the method reloads the file, which is 80 by 40 and unturned, so the rotation has to be
// applied to the new bitmap again for it to stay 40 by 80.
TEST_F(SymbolArcPictureFormsTest, PictureDitheringKeepsTheTurn)
{
    CImage* image = NewImage(QStringLiteral("Turned"), CRect(100, 100, 500, 300));
    auto* form = Show<CImageView>(image);
    Activate(1012, 1);
    const QSize turned(image->GetBitmap().Width(), image->GetBitmap().Height());
    ASSERT_EQ(turned, QSize(40, 80));
    form->Tab()->setCurrentIndex(1);
    Control<QRadioButton>(1526)->click();
    EXPECT_EQ(QSize(image->GetBitmap().Width(), image->GetBitmap().Height()), turned);
}

TEST_F(SymbolArcPictureFormsTest, PictureBrowseTakesOnlyAFileThatLoads)
{
    CImage* image = NewImage(QStringLiteral("Browse"), CRect(100, 100, 500, 300));
    const QString kept = image->m_path;
    auto* form = Show<CImageView>(image);
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("a rather long folder name/and another one"))));
    const QString deep = m_dir.filePath(QStringLiteral("a rather long folder name/and another one/new.png"));
    QImage small(60, 20, QImage::Format_RGB32);
    small.fill(Qt::black);
    ASSERT_TRUE(small.save(deep));
    const QString broken = m_dir.filePath(QStringLiteral("broken.bmp"));
    {
        // The inner block closes the file, so its text is on disk before the chooser tries to load
        // it.
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    EXPECT_LE(form->Page1()->m_fileEdit->text().size(), 40);

    MessageRecorder messages;
    bool stayedOpen = false;
    WhenOpen([&](QWidget* w) {
        auto* chooser = qobject_cast<CImageSelect*>(w);
        ASSERT_NE(chooser, nullptr);
        // A file that does not load must give a message and keep the chooser open. Its visibility
        // is noted before reject closes it, since the click on the browse button returns only
        // after that.
        chooser->selectFile(broken);
        chooser->accept();
        stayedOpen = chooser->isVisible();
        chooser->reject();
    });
    form->Page1()->m_browseButton->click();
    EXPECT_EQ(messages.Ids(), std::vector<int> { 63005 });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(image->m_path, kept);
    EXPECT_EQ(image->GetBitmap().Width(), 80);

    messages.Clear();
    // The old picture is turned first, to show that a newly chosen file starts without rotation.
    Activate(1012, 2);
    WhenOpen([&](QWidget* w) {
        auto* chooser = qobject_cast<CImageSelect*>(w);
        chooser->selectFile(deep);
        chooser->accept();
    });
    form->Page1()->m_browseButton->click();
    EXPECT_TRUE(messages.Empty());
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(image->m_path).canonicalFilePath(), QFileInfo(deep).canonicalFilePath());
    const QString shown = form->Page1()->m_fileEdit->text();
    // A long path is shortened in the middle: it keeps the file name at the end, shows dots for
    // the part left out and stays within 40 characters.
    EXPECT_LE(shown.size(), 40);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/new.png"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(".."))) << shown.toStdString();
    EXPECT_EQ(image->GetBitmap().Width(), 60);
    EXPECT_EQ(image->GetRotation(), 0);
    EXPECT_EQ(Control<QComboBox>(1012)->currentIndex(), 0);
    EXPECT_EQ(Control<QLineEdit>(1008)->text(), QString::number(image->m_rect.Width() / 10.0, 'f', 1));
    EXPECT_DOUBLE_EQ(form->Page1()->AspectRatio(), double(image->m_rect.Width()) / image->m_rect.Height());
}

TEST_F(SymbolArcPictureFormsTest, PictureNoPrintShowsGrey)
{
    // An all-black picture gives a known pixel: grey while printing is off, and pure black again
    // after the second click, so the original colours are not lost.
    QImage black(20, 20, QImage::Format_RGB32);
    black.fill(Qt::black);
    const QString path = m_dir.filePath(QStringLiteral("black.png"));
    ASSERT_TRUE(black.save(path));
    auto* image = static_cast<CImage*>(g_ElementList.CreateElement(QStringLiteral("CImage")));
    image->m_name = QStringLiteral("Grey");
    ASSERT_TRUE(image->LoadFromFile(nullptr, path, 0, false));
    image->m_rect = CRect(0, 0, 100, 100);
    Show<CImageView>(image);
    Control<QCheckBox>(1133)->click();
    EXPECT_TRUE(image->IsNoPrint());
    EXPECT_EQ(image->GetBitmap().Image().pixel(5, 5) & 0xFFFFFF, 0xC0C0C0u);
    Control<QCheckBox>(1133)->click();
    EXPECT_EQ(image->GetBitmap().Image().pixel(5, 5) & 0xFFFFFF, 0u);
}

// ---- All three ----------------------------------------------------------------

TEST_F(SymbolArcPictureFormsTest, OneUndoTakesBackEveryEditOfAShowing)
{
    CSymbol* symbol = NewSymbol(QStringLiteral("S"), QLatin1Char('E'));
    CArcText* arc = NewArc(QStringLiteral("A"));
    CImage* image = NewImage(QStringLiteral("P"), CRect(100, 100, 500, 300));
    CDesignView* view = m_frame->GetDesignView();

    auto* symbolForm = Show<CSymbolView>(symbol);
    Type(1002, QStringLiteral("30"));
    symbolForm->m_characterList->setCurrentRow(100);
    Type(symbolForm->m_sizeBox->lineEdit(), QStringLiteral("48"));
    ASSERT_TRUE(g_UndoCtrl.Undo(view));
    // Fetched by name after the undo, so the checks do not rely on the old pointer still being the
    // element in the list.
    const auto* s = dynamic_cast<CSymbol*>(g_ElementList.FindByName(QStringLiteral("S")));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_run.m_x, 100);
    EXPECT_EQ(s->m_designValue, "E");
    EXPECT_EQ(s->m_run.GetFont()->m_logFont.lfHeight, s->m_run.GetFont()->PointsToHeight(24));

    auto* arcForm = Show<CArcTextView>(arc);
    Type(1110, QStringLiteral("30"));
    Activate(1039, 3);
    arcForm->m_textEdit->setFocus();
    // This text is still waiting when the angle is typed next, so the undo has to cover text that
    // reaches the element late as well.
    QTest::keyClicks(arcForm->m_textEdit, QStringLiteral("!"));
    Type(1029, QStringLiteral("90"));
    ASSERT_TRUE(g_UndoCtrl.Undo(view));
    const auto* a = dynamic_cast<CArcText*>(g_ElementList.FindByName(QStringLiteral("A")));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_radius, 250);
    EXPECT_EQ(a->m_designText, "ROUND");
    EXPECT_EQ(a->m_startAngle, 270);
    EXPECT_EQ(a->m_font.m_logFont.lfItalic, 0);

    auto* imageForm = Show<CImageView>(image);
    Type(1008, QStringLiteral("10"));
    Activate(1012, 1);
    imageForm->Tab()->setCurrentIndex(1);
    Control<QRadioButton>(1526)->click();
    Type(1214, QStringLiteral("D:\\pics"));
    ASSERT_TRUE(g_UndoCtrl.Undo(view));
    const auto* p = dynamic_cast<CImage*>(g_ElementList.FindByName(QStringLiteral("P")));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_rect, CRect(100, 100, 500, 300));
    EXPECT_EQ(p->GetRotation(), 0);
    EXPECT_EQ(p->m_ditherMethod, 0);
    EXPECT_TRUE(p->m_prefix.isEmpty());
    // Back at 80 by 40, which shows that the bitmap itself was restored and not just the rotation
    // value.
    EXPECT_EQ(QSize(p->GetBitmap().Width(), p->GetBitmap().Height()), QSize(80, 40));
}

// Each form's element feeds a text: taking its value from that text would
// close a circle, and fixed data would leave the text without its source.
void SymbolArcPictureFormsTest::ExpectRefusedSources(
    CElement* element, const std::function<CDataSourcePanel*()>& panelOf)
{
    // The element starts with a keyboard source and a prompt, so that a refused choice has
    // something definite to return to.
    element->m_sourceKind = kSourceKeyboard;
    element->m_prompt = QStringLiteral("Asked");
    auto* user = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    user->m_name = QStringLiteral("User");
    user->m_sourceKind = kSourceElement;
    user->m_sourceName = element->m_name;
    // The tree has to know that the text depends on the element before a kind is chosen, as the
    // refusal rests on that link.
    ASSERT_TRUE(g_DataTree.Rebuild());
    ASSERT_TRUE(m_frame->ShowElementView(element));
    // Asked for only now, because the panel belongs to the form that ShowElementView has just
    // opened.
    CDataSourcePanel* panel = panelOf();
    ASSERT_NE(panel, nullptr);

    MessageRecorder messages;
    ChooseKind(panel, kSourceElement);
    ChooseKind(panel, kSourceFixed);
    // One message for each refused choice, in that order. Afterwards the element, the list and the
    // kind the panel remembers must all be back at the keyboard, and the text must still hang
    // below the element in the tree.
    EXPECT_EQ(messages.Ids(), (std::vector<int> { 63087, 63083 }));
    EXPECT_EQ(element->m_sourceKind, kSourceKeyboard);
    EXPECT_TRUE(element->m_sourceName.isEmpty());
    EXPECT_EQ(element->m_prompt, "Asked");
    EXPECT_EQ(panel->SelectedKind(), kSourceKeyboard);
    EXPECT_EQ(panel->RememberedKind(), kSourceKeyboard);
    EXPECT_EQ(panel->m_promptEdit->text(), "Asked");
    ASSERT_NE(g_DataTree.FindElementNode(element), nullptr);
    EXPECT_TRUE(g_DataTree.FindElementNode(element)->HasDescendant(g_DataTree.FindElementNode(user)));
}

TEST_F(SymbolArcPictureFormsTest, SymbolPanelRefusesACircle)
{
    // The function finds the panel through the right pane when it is called, by which time the
    // helper has opened the form.
    ExpectRefusedSources(NewSymbol(QStringLiteral("S"), QLatin1Char('F')),
        [this] { return qobject_cast<CSymbolView*>(m_frame->GetRightPane())->Panel(); });
}

TEST_F(SymbolArcPictureFormsTest, ArcPanelRefusesACircle)
{
    ExpectRefusedSources(
        NewArc(QStringLiteral("A")), [this] { return qobject_cast<CArcTextView*>(m_frame->GetRightPane())->Panel(); });
}

TEST_F(SymbolArcPictureFormsTest, PicturePanelRefusesACircle)
{
    // The picture form keeps its source panel on its first page, so the path to it has one step
    // more than in the other two forms.
    ExpectRefusedSources(NewImage(QStringLiteral("P"), CRect(100, 100, 300, 200)),
        [this] { return qobject_cast<CImageView*>(m_frame->GetRightPane())->Page1()->Panel(); });
}
