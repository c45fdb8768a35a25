/*
 * Drives two label-opening commands of the running program, 57601 and 476, through the main frame
 * and checks which label ends up open and which folder is remembered. Each command blocks in a
 * modal dialog, so the test queues its answer as a zero timer first, and the dialog's own event
 * loop runs it. Labels, thumbnails and the last folder are globals shared by the test and the
 * program, so the fixture resets them around each test.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/core/Quorvane.h"
#include "app/core/StartupSteps.h"
#include "app/core/ThumbnailArray.h"
#include "app/ui/LabelSelect.h"
#include "app/ui/LabelSelection.h"
#include "app/ui/ThumbList.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "platform/ThumbnailReader.h"
#include "tests/common/TestSupport.h"

namespace
{
const QString kPickerResources = QStringLiteral(QUORVANE_TEST_RCC);

class LabelPickerCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The profile file outlives a test on disk, so it goes both before and after: a start must
        // not read settings left by another run.
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }
    void TearDown() override
    {
        ClearStartupSteps();
        FreeThumbnailArray(g_ThumbnailArray);
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }
    // A label with one box, saved into the folder and cleared from memory.
    static QString SaveLabel(const QString& folder, const QString& name)
    {
        // The box goes into the global element list that the program also uses. Without the
        // clearing below, the later count of 1 would not show that the command loaded the label.
        CSignData doc;
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(100, 100, 600, 400));
        const QString path = QDir(folder).filePath(name);
        EXPECT_TRUE(doc.DoSave(path));
        doc.DeleteContents();
        return path;
    }

    QTemporaryDir m_dir;
};
}

TEST_F(LabelPickerCommandsTest, OpenCommandUsesTheLabelDialogAndRemembersTheFolder)
{
    const QString path = SaveLabel(m_dir.path(), QStringLiteral("crate.labz"));
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({}, kPickerResources));
    // Queued before the command is sent: SendCommand returns only once the dialog has closed, so
    // an answer placed after it would never run.
    QTimer::singleShot(0, [path] {
        auto* dialog = qobject_cast<CLabelSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        dialog->selectFile(path);
        // QFileDialog makes accept() protected; through the QDialog base it is public, and the
        // virtual call still reaches the file dialog's version.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_TRUE(app.GetMainFrame()->SendCommand(57601));
    EXPECT_EQ(app.GetDocument().GetPathName(), path);
    EXPECT_EQ(g_ElementList.GetCount(), 1);
    EXPECT_EQ(g_LastTemplatePath, m_dir.path() + QLatin1Char('/'));
    app.ExitInstance();
}

TEST_F(LabelPickerCommandsTest, BrowseCommandStartsInTheSamplesAndLeavesTheLastFolder)
{
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({}, kPickerResources));
    QDir().mkpath(g_SamplesFolder);
    const QString sample = SaveLabel(g_SamplesFolder, QStringLiteral("sample.labz"));
    // A folder other than the samples, so that the check after the click can tell a recorded
    // folder from an untouched one.
    g_LastTemplatePath = m_dir.path() + QLatin1Char('/');
    QTimer::singleShot(0, [sample] {
        auto* dialog = qobject_cast<LabelSelection*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetFolder(), g_SamplesFolder);
        // Called directly so that the list is filled now, without waiting for the dialog's timer.
        dialog->OnTimer();
        // Beside the labels that the first start installed there.
        const int index = int(g_ThumbnailArray.Paths().indexOf(sample));
        // The dialog is closed before leaving, or SendCommand would wait on it and the test would
        // hang instead of failing.
        if (index < 0) {
            ADD_FAILURE() << "the sample is not listed";
            dialog->close();
            return;
        }
        const QPoint at = g_ThumbnailArray.GetAt(index)->cell.CenterPoint();
        QWidget* viewport = dialog->ThumbList()->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        // The press alone picks the label and ends the dialog; no release is sent.
        QApplication::sendEvent(viewport, &press);
    });
    EXPECT_TRUE(app.GetMainFrame()->SendCommand(476));
    EXPECT_EQ(app.GetDocument().GetPathName(), sample);
    EXPECT_EQ(g_ElementList.GetCount(), 1);
    // The thumbnail list's click records its folder; the command itself does not.
    EXPECT_EQ(g_LastTemplatePath, g_SamplesFolder + QLatin1Char('/'));

    // Cancelled: nothing opens.
    g_LastTemplatePath = m_dir.path() + QLatin1Char('/');
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_TRUE(app.GetMainFrame()->SendCommand(476));
    // Still the sample from the first round: a cancelled dialog leaves the open document and the
    // folder set just above as they were.
    EXPECT_EQ(app.GetDocument().GetPathName(), sample);
    EXPECT_EQ(g_LastTemplatePath, m_dir.path() + QLatin1Char('/'));

    app.ExitInstance();
    EXPECT_TRUE(g_ThumbnailArray.IsEmpty()) << "emptied at exit";
    // The samples folder is not inside the temporary directory, so the label and its thumbnail are
    // removed by hand.
    QFile::remove(sample);
    QFile::remove(LabelThumbnailPath(sample));
}
