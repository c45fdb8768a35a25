#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include "app/ui/FileSearch.h"
#include "app/zipimport/FolderDlg.h"
#include "model/MissingFile.h"
#include "platform/MessageBox.h"
#include "tests/common/TestSupport.h"

namespace
{
// Runs the action on the file dialog as soon as it is the modal window, which
// may take many seconds on a loaded machine.
void WhenFileDialogShows(std::function<void(QFileDialog*)> action, int triesLeft = 6000)
{
    QTimer::singleShot(10, [action, triesLeft] {
        if (auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            action(files);
        else if (triesLeft > 0)
            WhenFileDialogShows(action, triesLeft - 1);
        else
            ADD_FAILURE() << "no file dialog";
    });
}

// Clicks a button of the modal dialog that shows next.
void ClickInModal(const QString& button)
{
    QTimer::singleShot(0, [button] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        auto* push = modal->findChild<QPushButton*>(button);
        ASSERT_NE(push, nullptr) << button.toStdString();
        push->click();
    });
}
}

TEST(FileSearch, OffersTheMissingFilesExtensionThenEveryFile)
{
    EXPECT_EQ(CFileSearch::SearchFilters(QStringLiteral("C:\\Pictures\\logo.bmp")),
        (QStringList { "*.bmp", "*.*" }));
    EXPECT_EQ(CFileSearch::SearchFilters(QStringLiteral("/pictures.old/logo")), (QStringList { "*.*", "*.*" }));
}

// The file is named by its real path: whole, its "." and ".." steps (which
// a label's relative path leaves in) resolved, in its own separators; never
// shortened into something that reads as another path.
TEST(FileSearch, NamesTheFileByItsWholeCleanPath)
{
    const struct {
        const char* missing;
        const char* shown;
    } cases[] = {
        { "/srv/labels/customers/north/warehouse/pictures/2024/logo.bmp",
            "/srv/labels/customers/north/warehouse/pictures/2024/logo.bmp" },
        // A picture beside the label, read back from the label's folder in
        // its stored form.
        { "\\home\\anna\\labels\\logo.bmp", "/home/anna/labels/logo.bmp" },
        // One in a sibling folder: the label's folder and a step back.
        { "\\home\\anna\\labels\\..\\pictures\\logo.bmp", "/home/anna/pictures/logo.bmp" },
        { "/home/anna/./labels/../logo.bmp", "/home/anna/logo.bmp" },
        { "/pictures/logo.bmp", "/pictures/logo.bmp" },
        { "C:\\a\\..\\b\\logo.bmp", "C:\\b\\logo.bmp" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileSearch::ShownName(QString::fromUtf8(c.missing)), QString::fromUtf8(c.shown)) << c.missing;

    // The dialog shows it so, and what giving up does for the file's kind.
    CFileSearch picture(QStringLiteral("\\home\\anna\\labels\\..\\pictures\\logo.bmp"), GivingUp::kOpenFails);
    EXPECT_EQ(picture.findChild<QLabel*>(QStringLiteral("1086"))->text(), QStringLiteral("/home/anna/pictures/logo.bmp"));
    const QString opens = picture.findChild<QLabel*>(QStringLiteral("givingUp"))->text();
    EXPECT_EQ(opens, CFileSearch::GivingUpText(GivingUp::kOpenFails));
    EXPECT_TRUE(opens.contains(QStringLiteral("not opened"))) << opens.toStdString();
    CFileSearch background(QStringLiteral("/pictures/back.png"), GivingUp::kGoesOnWithout);
    const QString goesOn = background.findChild<QLabel*>(QStringLiteral("givingUp"))->text();
    EXPECT_TRUE(goesOn.contains(QStringLiteral("without it"))) << goesOn.toStdString();
    EXPECT_NE(goesOn, opens);
}

TEST(FileSearch, LocatingAFileOrGivingUp)
{
    QTemporaryDir dir;
    const QString found = dir.filePath(QStringLiteral("moved.bmp"));
    QFile(found).open(QIODevice::WriteOnly);
    const QString missing = dir.filePath(QStringLiteral("logo.bmp"));
    {
        CFileSearch dialog(missing);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1086"))->text(), missing);
        ClickInModal(QStringLiteral("32774"));
        WhenFileDialogShows([found](QFileDialog* files) {
            EXPECT_EQ(files->nameFilters(), (QStringList { "*.bmp", "*.*" }));
            EXPECT_EQ(files->selectedNameFilter(), QStringLiteral("*.bmp"));
            files->selectFile(found);
            static_cast<QDialog*>(files)->accept();
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetFile(), found);
    }
    {
        CFileSearch dialog(missing);
        ClickInModal(QStringLiteral("3"));
        EXPECT_EQ(dialog.DoModal(), CFileSearch::kGiveUp);
        EXPECT_EQ(dialog.GetFile(), missing);
    }
    {
        // The hook of the label model: an empty answer is giving up.
        SetMissingFileSearch(SearchMissingFile);
        bool prompting = false;
        QTimer::singleShot(0, [&prompting] {
            prompting = CPromptScope::AnyOpen();
            QApplication::activeModalWidget()->close();
        });
        EXPECT_TRUE(LocateMissingFile(missing, GivingUp::kOpenFails).isEmpty());
        EXPECT_TRUE(prompting) << "the search is a prompt of the work that asks";
        EXPECT_FALSE(CPromptScope::AnyOpen());
        SetMissingFileSearch(nullptr);
    }
}

TEST(FolderDlg, ANameIsJoinedToTheParentUnlessItIsAFullPath)
{
    const struct {
        const char* parent;
        const char* name;
        const char* target;
    } cases[] = {
        { "/data", "New", "/data/New" },
        { "/data/", "New", "/data/New" },
        { "/", "New", "/New" },
        { "/data", "/other/Made", "/other/Made" },
        { "", "/other/Made", "/other/Made" },
        { "/data", "a/b", "/data/a/b" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFolderDlg::TargetFolder(QString::fromLatin1(c.parent), QString::fromLatin1(c.name)),
            QString::fromLatin1(c.target))
            << c.parent << " + " << c.name;
}

TEST(FolderDlg, MakesOneFolderOrSaysWhyNotAndStaysOpen)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const struct {
        QString parent;
        QString name;
        QString made; // empty: not made
    } cases[] = {
        { dir.path(), QStringLiteral("New"), dir.filePath(QStringLiteral("New")) },
        { dir.path() + QLatin1Char('/'), QStringLiteral("Second"), dir.filePath(QStringLiteral("Second")) },
        { dir.path(), elsewhere.filePath(QStringLiteral("Other")), elsewhere.filePath(QStringLiteral("Other")) },
        { dir.path(), QStringLiteral("New"), QString() }, // exists already
        { dir.filePath(QStringLiteral("missing")), QStringLiteral("New"), QString() },
        { dir.path(), QStringLiteral("two/levels"), QString() },
    };
    for (const auto& c : cases) {
        CFolderDlg dialog;
        dialog.SetParentFolder(c.parent);
        dialog.SetName(c.name);
        dialog.show();
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1477"))->text(), c.parent);
        MessageRecorder messages;
        dialog.accept();
        if (!c.made.isEmpty()) {
            EXPECT_TRUE(messages.Empty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.GetName(), c.made);
            EXPECT_TRUE(QFileInfo(c.made).isDir());
        } else {
            ASSERT_EQ(messages.Ids(), std::vector<int> { 63187 }) << c.name.toStdString();
            EXPECT_TRUE(messages.Messages()[0].text.contains(CFolderDlg::TargetFolder(c.parent, c.name)));
            EXPECT_TRUE(dialog.isVisible()) << "open for another name";
        }
    }
}
