/*
 * Tests the label's properties dialog and the plain text edit dialog. The first is either built
 * directly and given the document, to read what it displays, or opened through the document's own
 * EditProperties(), where a timer plays the operator inside the modal loop. Saving into a
 * temporary folder supplies the file facts, and g_SaveOldFormat decides which version the file
 * carries. The fixture clears that flag and the installed form hooks afterwards, as they are
 * shared by the whole process.
 */
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "app/MainFrame.h"
#include "design/EditDialog.h"
#include "design/ElementView.h"
#include "design/SignProperties.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "tests/common/TestSupport.h"

namespace
{
// m_doc is a new, never saved label with two of its three property texts filled in, so an empty
// third text can be told from a lost one.
class SignPropertiesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        g_SaveOldFormat = false;
        tagPAPERINFO stock = CPaper::BuiltInStock();
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
        m_doc.OnNewDocument();
        // The texts are set after OnNewDocument(), so they do not depend on what a new document
        // starts with.
        m_doc.m_propertyText1 = QStringLiteral("Crates");
        m_doc.m_propertyText2 = QStringLiteral("Dispatch");
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(100, 100, 600, 400));
    }
    void TearDown() override
    {
        // EditProperties() installs the design forms; removing the hooks keeps later tests from
        // opening them.
        SetLabelPropertiesDialog(nullptr);
        SetRightPaneFactory(nullptr);
        g_SaveOldFormat = false;
        ResetLabelState();
    }
    QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    static QString Text(const QDialog& dialog, int id)
    {
        // Facts are labels and the editable texts are line edits; trying both lets one helper read
        // either. The id must exist as one of them.
        if (auto* label = dialog.findChild<QLabel*>(QString::number(id)))
            return label->text();
        return dialog.findChild<QLineEdit*>(QString::number(id))->text();
    }
    // Runs the document's properties command; the operator works the dialog.
    bool EditProperties(const std::function<void(CSignProperties&)>& operate)
    {
        InstallDesignForms();
        // The timer must be started first, because the document's call does not return until the
        // dialog closes. It fires once the modal loop runs and finds the dialog as the active
        // modal widget. The operate function has to accept or reject, or the test hangs; the
        // result is true for accept and false for reject.
        QTimer::singleShot(0, [&operate] {
            auto* dialog = qobject_cast<CSignProperties*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            operate(*dialog);
        });
        return m_doc.EditProperties();
    }

    QTemporaryDir m_dir;
    CSignData m_doc;
};
}

TEST_F(SignPropertiesTest, UnsavedLabelHasNoFileFacts)
{
    CSignProperties dialog;
    dialog.SetDocument(&m_doc);
    EXPECT_EQ(Text(dialog, 1050), "Untitled");
    // Without a file these fields are blank rather than showing zeros or a made-up date.
    for (int id : { 1228, 1229, 1225, 1226, 1227 })
        EXPECT_EQ(Text(dialog, id), "") << id;
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("1231"))->isHidden());
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("1234"))->isHidden());
    EXPECT_EQ(Text(dialog, 1107), "Crates");
    EXPECT_EQ(Text(dialog, 1230), "Dispatch");
    EXPECT_EQ(Text(dialog, 1200), "");
}

TEST_F(SignPropertiesTest, SavedLabelShowsItsFileAndVersion)
{
    g_SaveOldFormat = true;
    ASSERT_TRUE(m_doc.DoSave(Path("crate.lab"), false));
    // The flag goes back before the file is reopened, so that the later Save() writes the current
    // format and the version shown changes from 4.15 to 6.02.
    g_SaveOldFormat = false;
    ASSERT_TRUE(m_doc.OnOpenDocument(Path("crate.lab")));
    {
        CSignProperties dialog;
        dialog.SetDocument(&m_doc);
        EXPECT_EQ(Text(dialog, 1050), "crate.lab");
        EXPECT_EQ(Text(dialog, 1228), QFileInfo(Path("crate.lab")).absolutePath());
        // The size is written as plain digits, without group separators.
        EXPECT_EQ(Text(dialog, 1229), QStringLiteral("%1 bytes").arg(QFileInfo(Path("crate.lab")).size()));
        // Day, the month's name in the user's language, year and time.
        const QDateTime modified = QFileInfo(Path("crate.lab")).lastModified();
        const QString month = QLocale().monthName(modified.date().month());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d %1 \\d{4} \\d\\d:\\d\\d:\\d\\d$").arg(month))
                        .match(Text(dialog, 1226))
                        .hasMatch())
            << Text(dialog, 1226).toStdString();
        // This field holds a date without a time. Any month name is accepted, as the test does not
        // know which day the dialog takes.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d \\S+ \\d{4}$")).match(Text(dialog, 1227)).hasMatch())
            << Text(dialog, 1227).toStdString();
        EXPECT_EQ(Text(dialog, 1231), "4.15");
        EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("1231"))->isHidden());
    }
    // Save() writes to the path the label was opened from. A new dialog is made afterwards,
    // because the facts are read when the document is set.
    ASSERT_TRUE(m_doc.Save());
    {
        CSignProperties dialog;
        dialog.SetDocument(&m_doc);
        EXPECT_EQ(Text(dialog, 1231), "6.02");
    }
    // The file went away: its name and folder from the path, no facts.
    ASSERT_TRUE(QFile::remove(Path("crate.lab")));
    CSignProperties dialog;
    dialog.SetDocument(&m_doc);
    EXPECT_EQ(Text(dialog, 1050), "crate.lab");
    EXPECT_EQ(Text(dialog, 1228), QFileInfo(Path("crate.lab")).absolutePath());
    for (int id : { 1229, 1225, 1226, 1227 })
        EXPECT_EQ(Text(dialog, id), "") << id;
}

TEST_F(SignPropertiesTest, OkWritesTheTextsAndMarksOnlyAChange)
{
    // Building the label in SetUp may have marked it as changed, so the mark is cleared to give
    // the checks a known start.
    m_doc.SetModifiedFlag(false);
    // OK with nothing changed leaves the label unmodified.
    EXPECT_TRUE(EditProperties([](CSignProperties& dialog) { dialog.accept(); }));
    EXPECT_FALSE(m_doc.IsModified());

    // Cancel after typing leaves the texts and the mark as they were.
    EXPECT_FALSE(EditProperties([](CSignProperties& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("1200"))->setText(QStringLiteral("Fragile"));
        dialog.reject();
    }));
    EXPECT_EQ(m_doc.m_propertyText3, "");
    EXPECT_FALSE(m_doc.IsModified());

    EXPECT_TRUE(EditProperties([](CSignProperties& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("1107"))->setText(QStringLiteral("Boxes"));
        dialog.findChild<QLineEdit*>(QStringLiteral("1200"))->setText(QStringLiteral("Fragile"));
        dialog.accept();
    }));
    EXPECT_EQ(m_doc.m_propertyText1, "Boxes");
    // The second text was not touched and must survive the OK that writes the other two.
    EXPECT_EQ(m_doc.m_propertyText2, "Dispatch");
    EXPECT_EQ(m_doc.m_propertyText3, "Fragile");
    EXPECT_TRUE(m_doc.IsModified());
}

// Line ends are converted for the editor only: the stored text keeps its carriage return after a
// cancel, while an accepted edit comes back with bare line feeds. The stored text changes on
// accept alone.
TEST(EditDialogTest, EditsTheTextUnlessReadOnly)
{
    CEditDialog dialog;
    dialog.SetText(QStringLiteral("Wheat flour\r\nsugar"));
    dialog.show();
    auto* edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("1049"));
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->toPlainText(), "Wheat flour\nsugar");
    edit->setPlainText(QStringLiteral("Oats"));
    dialog.reject();
    EXPECT_EQ(dialog.GetText(), "Wheat flour\r\nsugar");
    dialog.show();
    // The editor's text is set again after the second show(), so the result does not depend on
    // whether the cancelled "Oats" was still in it.
    edit->setPlainText(QStringLiteral("Oats\nhoney"));
    dialog.accept();
    EXPECT_EQ(dialog.GetText(), "Oats\nhoney");

    CEditDialog readOnly;
    readOnly.SetText(QStringLiteral("From the record"));
    readOnly.SetReadOnly(true);
    readOnly.show();
    EXPECT_FALSE(readOnly.findChild<QPlainTextEdit*>(QStringLiteral("1049"))->isEnabled());
    // Accepting a read-only dialog must hand back the text as it was given.
    readOnly.accept();
    EXPECT_EQ(readOnly.GetText(), "From the record");
}
