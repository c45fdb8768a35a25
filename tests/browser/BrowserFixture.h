#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/splash/SplashScreen.h"
#include "browser/BrowseView.h"
#include "browser/Halvane.h"
#include "browser/MainFrame.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "users/UserList.h"

// The browser's tests run with its own string table, its own profile file and
// no user list unless a test writes one.
class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static bool loaded = false;
        if (!loaded) {
            UnloadResourceModule();
            ASSERT_TRUE(halvane::LoadHalvaneResources(QStringLiteral(QUORVANE_TEST_RCC)));
            loaded = true;
        }
        ASSERT_TRUE(m_dir.isValid());
        Profile::SetProgramName(QStringLiteral("Halvane"));
        QFile::remove(Profile::FilePath(QStringLiteral("Halvane")));
        QFile::remove(Profile::FilePath(QStringLiteral("Admin")));
        g_UserList.Load();
        CUserList::SetLoginDialog(nullptr);
        halvane::g_strLastTemplate.clear();
        halvane::g_cxThumb = halvane::g_cyThumb = 128;
    }

    void TearDown() override
    {
        CSplashScreen::HideSplashScreen();
        halvane::CBrowseView::SetFindRunner(nullptr);
        halvane::CBrowseView::SetZipChooser(nullptr);
        halvane::SetZipImportRunner(nullptr);
        halvane::CMainFrame::SetUrlOpener(nullptr);
        CUserList::SetLoginDialog(nullptr);
        QFile::remove(Profile::FilePath(QStringLiteral("Admin")));
        g_UserList.Load();
    }

    // A folder or an empty file under the test's folder; the full path back.
    QString MakeFolder(const QString& relative)
    {
        const QString path = m_dir.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    QString MakeFile(const QString& relative, const QByteArray& bytes = "x")
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString Root() const { return QDir(m_dir.path()).canonicalPath(); }

    static void WriteAdmin(const QByteArray& text)
    {
        QDir().mkpath(Profile::ConfigFolder());
        QFile file(Profile::FilePath(QStringLiteral("Admin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QTemporaryDir m_dir;
};
