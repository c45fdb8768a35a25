#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "app/core/StartupSteps.h"
#include "app/ui/WelcomeDialog.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "tests/common/TestSupport.h"

namespace
{
const QString kWelcomeResources = QStringLiteral(QUORVANE_TEST_RCC);

class WelcomeCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
        // The page answers with the queued results, blank label when none is left.
        CWelcomeDialog::SetRunner([this](CWelcomeDialog& dialog) {
            ++m_shown;
            if (m_results.empty())
                return int(CWelcomeDialog::kBlankLabel);
            const auto [result, path] = m_results.front();
            m_results.erase(m_results.begin());
            dialog.m_path = path;
            return result;
        });
    }
    void TearDown() override
    {
        CWelcomeDialog::SetRunner([](CWelcomeDialog&) { return int(CWelcomeDialog::kBlankLabel); });
        ClearStartupSteps();
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }
    static void SetStoredWelcome(int on)
    {
        Profile::WriteInt(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"), on);
    }
    QString SaveLabel()
    {
        CSignData doc;
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(100, 100, 600, 400));
        const QString path = m_dir.filePath(QStringLiteral("crate.labz"));
        EXPECT_TRUE(doc.DoSave(path));
        doc.DeleteContents();
        return path;
    }

    QTemporaryDir m_dir;
    int m_shown = 0;
    std::vector<std::pair<int, QString>> m_results;
};
}

TEST_F(WelcomeCommandTest, TheChoiceIsCarriedOutThroughTheMainWindow)
{
    const QString label = SaveLabel();
    MessageRecorder messages;
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({ "/nosplash" }, kWelcomeResources));
    EXPECT_EQ(m_shown, 1) << "a plain start shows the page";
    CMainFrame* frame = app.GetMainFrame();
    std::map<int, int> sent;
    for (int command : { 473, 476, 32945, 57601 })
        frame->SetCommandHandler(command, [&sent, command] { ++sent[command]; });

    m_results = { { CWelcomeDialog::kVideoTutorials, {} }, { CWelcomeDialog::kBrowseLabels, {} },
        { CWelcomeDialog::kWizard, {} }, { CWelcomeDialog::kOpenDialog, {} }, { CWelcomeDialog::kBlankLabel, {} } };
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(frame->SendCommand(32946));
    EXPECT_EQ(sent, (std::map<int, int> { { 473, 1 }, { 476, 1 }, { 32945, 1 }, { 57601, 1 } }));

    // A label of the list opens as a shell command opens it.
    m_results = { { CWelcomeDialog::kOpenListedLabel, label } };
    EXPECT_TRUE(frame->SendCommand(32946));
    EXPECT_EQ(QFileInfo(app.GetDocument().GetPathName()), QFileInfo(label));
    EXPECT_EQ(g_ElementList.GetCount(), 1);
    EXPECT_FALSE(app.GetDocument().IsModified());
    EXPECT_TRUE(messages.Empty());
    app.ExitInstance();
}

TEST_F(WelcomeCommandTest, TheStoredPreferenceDecidesUntilTheNextStart)
{
    SetStoredWelcome(0);
    {
        CQuorvaneApp app;
        ASSERT_TRUE(app.InitInstance({ "/nosplash" }, kWelcomeResources));
        EXPECT_TRUE(app.GetMainFrame()->SendCommand(32946));
        EXPECT_EQ(m_shown, 0);
        app.ExitInstance();
    }

    // Unticking the page's box changes the variable only: the command still
    // shows the page until the variable is written at exit.
    SetStoredWelcome(1);
    CQuorvaneApp app;
    ASSERT_TRUE(app.InitInstance({ "/nosplash" }, kWelcomeResources));
    EXPECT_EQ(m_shown, 1);
    g_WelcomeDialog = 0;
    EXPECT_TRUE(app.GetMainFrame()->SendCommand(32946));
    EXPECT_EQ(m_shown, 2);
    app.ExitInstance();
    EXPECT_EQ(CQuorvane::GetProfileLong(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"), 1), 0);
}

// A first start fills an empty data folder: the page lists the sample labels,
// and choosing one opens it.
TEST_F(WelcomeCommandTest, AFirstStartListsTheSampleLabels)
{
    QTemporaryDir data;
    const QByteArray previous = qgetenv("QUORVANE_DATA");
    qputenv("QUORVANE_DATA", data.path().toLocal8Bit());
    std::vector<QString> listed;
    CWelcomeDialog::SetRunner([&](CWelcomeDialog& dialog) {
        for (const tagLABELFILE& label : dialog.Labels())
            listed.push_back(QFileInfo(label.path).fileName());
        dialog.m_path = dialog.Labels().empty() ? QString() : dialog.Labels().front().path;
        return int(CWelcomeDialog::kOpenListedLabel);
    });
    {
        MessageRecorder messages;
        CQuorvaneApp app;
        EXPECT_TRUE(app.InitInstance({ "/nosplash" }, kWelcomeResources));
        EXPECT_EQ(listed,
            (std::vector<QString> { "Address label.labz", "Asset tag.labz", "Food label allergens.labz",
                "Pallet label SSCC.labz", "Product label EAN-13.labz", "Shelf label.labz" }));
        EXPECT_EQ(QFileInfo(app.GetDocument().GetPathName()).fileName(), "Address label.labz");
        EXPECT_GT(g_ElementList.GetCount(), 0);
        EXPECT_TRUE(messages.Empty());
        app.ExitInstance();
    }
    qputenv("QUORVANE_DATA", previous);
}
