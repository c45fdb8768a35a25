/*
 * Tests two control groups of the barcode form on their own, with no form around them: the rules
 * for filter, prefix, length and padding, and the style box. A test hands a barcode to a group
 * with SetElement, works the group's controls directly and then compares the element's fields, the
 * state of the controls and, where bars are concerned, the decoded symbol. The style dialogs are
 * modal, so a test queues its answer before the call that opens one.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

#include "barcode/BarcodeFactory.h"
#include "barcode/ui/BarcodeStyleDlg.h"
#include "design/BarcodeRules.h"
#include "design/BarcodeStyleBox.h"
#include "model/ElementList.h"
#include "platform/StringTable.h"
#include "tests/barcode/BarcodeTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/design/DesignTestSupport.h"

namespace
{
class BarcodeGroupsTest : public BarcodeTest
{
protected:
    // The source is the keyboard unless a test asks for another, because fixed text takes no
    // rules. Names count from B0.
    CBarcode* NewBarcode(int symbology, const QString& data, int kind = kSourceKeyboard)
    {
        CBarcode* barcode = NewBarcodeOfSymbology(symbology);
        EXPECT_NE(barcode, nullptr);
        barcode->m_name = QStringLiteral("B%1").arg(g_ElementList.GetCount());
        barcode->m_sourceKind = kind;
        barcode->m_designValue = data;
        barcode->m_barOrigin = QPoint(100, 100);
        // The reader reports a Code 39 check character as data.
        barcode->m_checkDigit = false;
        g_ElementList.AddElement(barcode);
        barcode->ApplyProperties();
        return barcode;
    }
    static void Choose(QComboBox* combo, int index)
    {
        ChooseEntry(combo, index);
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        TypeOver(edit, text);
    }
};

// Answers the next modal dialog of type T once it shows.
template <class T, class F> void WhenShown(F answer)
{
    // The zero timer fires in the next event loop to run, which is the dialog's own, so this has
    // to be called before the dialog is opened. If no dialog of type T is active, the assertion
    // fails and the answer is not run.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(dialog);
    });
}
}

TEST_F(BarcodeGroupsTest, RuleControlsFollowKindRuleAndSide)
{
    struct Case {
        LengthRuleSources sources;
        int kind;
        int rule;
        int pad;
        bool ruleOn, lengthShown, cutOn, padOn, padShown;
        int caption; // 0: none expected
    };
    using S = LengthRuleSources;
    // With any source allowed, rule 0 offers neither side, rule 1 both cutting and padding, rule 2
    // only cutting and rule 3 only padding; the pad character shows when a side is chosen as well.
    // With keyboard only, an option list loses the length rule but keeps both sides, even though
    // its stored rule is 2. Fixed text has everything off.
    const Case cases[] = {
        { S::AnySource, kSourceFixed, 1, 1, false, false, false, false, false, 0 },
        { S::AnySource, kSourceKeyboard, 0, 0, true, false, false, false, false, 0 },
        { S::AnySource, kSourceKeyboard, 1, 1, true, true, true, true, true, 63091 },
        { S::AnySource, kSourceDatabase, 2, 0, true, true, true, false, false, 63092 },
        { S::AnySource, kSourceOptionList, 3, 2, true, true, false, true, true, 63092 },
        { S::KeyboardOnly, kSourceKeyboard, 2, 0, true, true, true, false, false, 63092 },
        { S::KeyboardOnly, kSourceOptionList, 2, 1, false, false, true, true, true, 0 },
        { S::KeyboardOnly, kSourceFixed, 1, 0, false, false, false, false, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " rule " << c.rule << " pad " << c.pad
                                        << (c.sources == S::KeyboardOnly ? " keyboard only" : ""));
        CBarcode* barcode = NewBarcode(kSymCode39, QStringLiteral("ABC"), c.kind);
        barcode->m_lengthRule = c.rule;
        barcode->m_length = 5;
        barcode->m_padSide = c.pad;
        // Filter 4 is the one that works with a list of allowed characters, so that field must
        // show for each source except fixed text.
        barcode->m_charFilter = 4;
        CBarcodeRules rules(c.sources);
        rules.SetElement(barcode);
        EXPECT_EQ(rules.m_filter->isEnabled(), c.kind != kSourceFixed);
        // The group is not on screen in this test, so isVisible would be false for every control.
        // isHidden tells what the group itself has hidden.
        EXPECT_EQ(rules.m_allowed->isHidden(), c.kind == kSourceFixed);
        EXPECT_EQ(rules.m_lengthRule->isEnabled(), c.ruleOn);
        EXPECT_EQ(!rules.m_length->isHidden(), c.lengthShown);
        EXPECT_EQ(!rules.m_lengthCaption->isHidden(), c.lengthShown);
        EXPECT_EQ(rules.m_cutSide->isEnabled(), c.cutOn);
        EXPECT_EQ(rules.m_padSide->isEnabled(), c.padOn);
        EXPECT_EQ(!rules.m_pad->isHidden(), c.padShown);
        if (c.caption) {
            EXPECT_EQ(rules.m_lengthCaption->text(), LoadResString(c.caption));
        }
        if (c.lengthShown) {
            EXPECT_EQ(rules.m_length->text(), "5");
        }
    }
}

TEST_F(BarcodeGroupsTest, FixedTextShowsNoRulesAndASourceShowsTheElementsAgain)
{
    CBarcode* barcode = NewBarcode(kSymCode39, QStringLiteral("AB-12"), kSourceFixed);
    barcode->m_charFilter = 2;
    barcode->m_prefix = QStringLiteral("P");
    barcode->m_lengthRule = 1;
    barcode->m_length = 6;
    barcode->m_padSide = 1;
    barcode->m_padChar = QLatin1Char('0');
    CBarcodeRules rules;
    rules.SetElement(barcode);
    // The controls show neutral values, although the element holds filter 2, prefix P, length rule
    // 1 and pad side 1.
    EXPECT_EQ(rules.m_filter->currentIndex(), 0);
    EXPECT_TRUE(rules.m_prefix->text().isEmpty());
    EXPECT_EQ(rules.m_lengthRule->currentIndex(), 0);
    EXPECT_EQ(rules.m_padSide->currentIndex(), 0);
    // The element keeps its rules, which fixed text does not take.
    EXPECT_EQ(barcode->m_charFilter, 2);
    // Showing the element leaves its data alone: no P in front, and no zero to fill the five
    // characters up to six.
    EXPECT_EQ(barcode->m_data, "AB-12");

    barcode->m_sourceKind = kSourceKeyboard;
    // The kind was changed on the element and not through a control, so the group has to be told.
    // It then reads the element's rules afresh.
    rules.UpdateRuleControls();
    EXPECT_EQ(rules.m_filter->currentIndex(), 2);
    EXPECT_EQ(rules.m_prefix->text(), "P");
    EXPECT_EQ(rules.m_lengthRule->currentIndex(), 1);
    EXPECT_EQ(rules.m_length->text(), "6");
    EXPECT_EQ(rules.m_padSide->currentIndex(), 1);
    EXPECT_EQ(rules.m_pad->text(), "0");
}

TEST_F(BarcodeGroupsTest, LengthRuleWaitsForTheNextEditThatApplies)
{
    CBarcode* barcode = NewBarcode(kSymCode39, QStringLiteral("ABCDEF"));
    CBarcodeRules rules;
    rules.SetElement(barcode);
    // The focus checks below need a window that is really on screen.
    rules.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rules));
    // The length starts from the data: ABCDEF has six characters.
    EXPECT_EQ(rules.m_length->text(), "6");

    Choose(rules.m_lengthRule, 2);
    EXPECT_EQ(barcode->m_lengthRule, 2);
    EXPECT_TRUE(rules.m_cutSide->isEnabled());
    EXPECT_FALSE(rules.m_padSide->isEnabled());
    EXPECT_TRUE(rules.m_length->hasFocus());
    EXPECT_EQ(rules.m_length->selectedText(), "6");
    // Leaves the entry open, without Enter, so the element still holds the 6 in the next line.
    Type(rules.m_length, QStringLiteral("3"));
    EXPECT_EQ(barcode->m_length, 6) << "read when the entry ends";
    QTest::keyClick(rules.m_length, Qt::Key_Return);
    EXPECT_EQ(barcode->m_length, 3);
    // The length of 3 is stored, but the data still has all six characters: choosing the rule and
    // entering the length do not rebuild the symbol. The change of cut side that follows does.
    EXPECT_EQ(barcode->m_data, "ABCDEF");

    // Keeping the left-hand characters re-applies, and the rule shows.
    Choose(rules.m_cutSide, 2);
    EXPECT_EQ(barcode->m_data, "ABC");
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*barcode)), "ABC");

    // The other rules apply at once.
    Type(rules.m_prefix, QStringLiteral("Z"));
    EXPECT_EQ(barcode->m_prefix, "Z");
    // Choosing the filter with its own character list moves the focus to that list, ready for
    // typing.
    Choose(rules.m_filter, 4);
    EXPECT_TRUE(rules.m_allowed->hasFocus());
    Type(rules.m_allowed, QStringLiteral("BC"));
    EXPECT_EQ(barcode->m_allowedChars, "BC");
    Choose(rules.m_padSide, 0);
    // Rule 2 had the pad side switched off; rule 1 makes it usable again for the choice in the
    // next line.
    Choose(rules.m_lengthRule, 1);
    Choose(rules.m_padSide, 2);
    EXPECT_TRUE(rules.m_pad->hasFocus());
    Type(rules.m_pad, QStringLiteral("X"));
    EXPECT_EQ(barcode->m_padChar, QLatin1Char('X'));
    // By now prefix, filter, cutting and padding have all had a say, so the symbol is compared
    // with the element's finished data and not with a fixed text.
    EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*barcode)), barcode->m_data);
}

TEST_F(BarcodeGroupsTest, StyleBoxListsChoosesMakesAndEditsStyles)
{
    CBarcode* first = NewBarcode(kSymCode39, QStringLiteral("A1"));
    CBarcode* second = NewBarcode(kSymCode39, QStringLiteral("B2"));
    CBarcodeStyleBox box;
    box.SetElement(first);
    // Code 39 is built from two bar widths, so the box lists only the styles of that kind.
    EXPECT_EQ(box.m_styleList->count(), g_BarcodeStyleList.GetNames(kStyleTwoWidth).size());
    EXPECT_EQ(box.m_styleList->currentText(), first->m_styleName);
    EXPECT_TRUE(box.m_newButton->isEnabled());
    EXPECT_FALSE(box.m_editButton->isEnabled());
    EXPECT_EQ(box.m_description->text(), first->m_style->description);

    // Cancelled: nothing changes.
    const int count = g_BarcodeStyleList.GetCount();
    WhenShown<CBarcodeStyleDlg>([](CBarcodeStyleDlg* dialog) { dialog->reject(); });
    EXPECT_FALSE(box.NewStyle());
    EXPECT_EQ(g_BarcodeStyleList.GetCount(), count);

    // A new style of 2 dots for the first barcode, then both take it.
    const tagBARCODESTYLE* before = first->m_style;
    WhenShown<CBarcodeStyleDlg>([](CBarcodeStyleDlg* dialog) {
        EXPECT_TRUE(dialog->m_name->isEnabled());
        EXPECT_TRUE(dialog->m_name->text().isEmpty());
        dialog->m_name->setText(QStringLiteral("Mine"));
        dialog->m_description->setText(QStringLiteral("my own"));
        // Entry 1 stands for 2 dots and entry 3, used further down, for 4: the width is the index
        // plus one.
        dialog->m_xDimension->setCurrentIndex(1);
        dialog->accept();
    });
    ASSERT_TRUE(box.NewStyle());
    ASSERT_EQ(g_BarcodeStyleList.GetCount(), count + 1);
    EXPECT_EQ(first->m_styleName, "Mine");
    // The new style is appended, so its index equals the old count.
    EXPECT_EQ(first->m_style, g_BarcodeStyleList.GetAt(count));
    EXPECT_EQ(first->m_style->kind, before->kind);
    EXPECT_EQ(first->m_style->ratio, before->ratio);
    EXPECT_EQ(box.m_styleList->currentText(), "Mine");
    EXPECT_EQ(box.m_description->text(), "my own");
    EXPECT_TRUE(box.m_editButton->isEnabled());
    EXPECT_EQ(first->m_moduleWidths[0], 2);

    CBarcodeStyleBox other;
    other.SetElement(second);
    ASSERT_GE(other.m_styleList->findText(QStringLiteral("Mine")), 0);
    Choose(other.m_styleList, other.m_styleList->findText(QStringLiteral("Mine")));
    EXPECT_EQ(second->m_style, first->m_style);
    EXPECT_EQ(second->m_moduleWidths[0], 2);
    // Back to a built-in style: editing is off again.
    Choose(other.m_styleList, 0);
    EXPECT_FALSE(other.m_editButton->isEnabled());
    // The second barcode has to be back on the shared style, or the edit below would not concern
    // it.
    Choose(other.m_styleList, other.m_styleList->findText(QStringLiteral("Mine")));

    // Editing the style rebuilds both barcodes at 4 dots, bounds too; both still read.
    const int narrowWidth = second->GetBounds().Width();
    WhenShown<CBarcodeStyleDlg>([](CBarcodeStyleDlg* dialog) {
        // The name is fixed while editing, as barcodes also refer to their style by name.
        EXPECT_FALSE(dialog->m_name->isEnabled());
        dialog->m_xDimension->setCurrentIndex(3);
        dialog->accept();
    });
    ASSERT_TRUE(box.EditStyle());
    // Only the first barcode belongs to the box that did the editing. The second must be rebuilt
    // as well, because it shares the style.
    for (CBarcode* b : { first, second }) {
        EXPECT_EQ(b->m_moduleWidths[0], 4);
        EXPECT_EQ(DecodeWithZbar(DrawAtPrinterDots(*b)), b->m_data);
    }
    // The narrow bars go from 2 to 4 dots. Half as much again is asked for, not double, which
    // leaves room for parts of the bounds that do not grow with the bars.
    EXPECT_GT(second->GetBounds().Width(), narrowWidth * 3 / 2);
}

TEST_F(BarcodeGroupsTest, PostalStyleOffersNoNewStyle)
{
    CBarcode* postal = NewBarcodeOfSymbology(kSymPostnet);
    ASSERT_NE(postal, nullptr);
    g_ElementList.AddElement(postal);
    CBarcodeStyleBox box;
    box.SetElement(postal);
    EXPECT_FALSE(box.m_newButton->isEnabled());
    EXPECT_FALSE(box.m_editButton->isEnabled());
    // No answer is queued here, so the call must return false without opening a dialog; an open
    // one would block the test.
    EXPECT_FALSE(box.NewStyle());
}
