/*
 * Shows CSplashScreen over a small window and checks when it appears, what ends it and what it
 * paints. The fixture writes a 120 x 80 bitmap for it and lets m_frame count the presses that get
 * through. The splash is reached through the global g_SplashScreen, which becomes null as soon as
 * it is hidden, while the object itself is deleted later from the event queue. Enabling, hide
 * delay and update check are static settings, so TearDown puts them back for the next test.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/splash/SplashScreen.h"

namespace
{
// Stands in for the main window: counts the presses that reach it.
class Catcher : public QWidget
{
public:
    int keys = 0;
    int buttons = 0;

protected:
    // A simulated click sends a press and a release; counting presses alone makes one click add
    // exactly one.
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++buttons; }
};

class SplashScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CSplashScreen::EnableSplashScreen(true);
        m_picture = m_dir.filePath(QStringLiteral("Splash.dib"));
        QImage image(120, 80, QImage::Format_RGB888);
        image.fill(QColor(10, 20, 30));
        // The format is named because it cannot be told from the .dib suffix.
        ASSERT_TRUE(image.save(m_picture, "BMP"));
        m_frame.resize(300, 200);
        m_frame.show();
    }
    void TearDown() override
    {
        CSplashScreen::HideSplashScreen();
        CSplashScreen::EnableSplashScreen(false);
        CSplashScreen::SetHideDelay(3000);
        CSplashScreen::SetUpdateCheck(nullptr);
        // No event loop runs between tests, so the pending deletion is carried out here, while
        // m_frame, the splash's parent, still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir m_dir;
    QString m_picture;
    Catcher m_frame;
};
}

TEST_F(SplashScreenTest, FirstKeyOrButtonPressHidesItAndGoesNoFurther)
{
    for (const bool key : { true, false }) {
        CSplashScreen::ShowSplashScreen(&m_frame, m_picture);
        ASSERT_NE(g_SplashScreen, nullptr);
        // A guarded pointer, since g_SplashScreen is cleared on hiding and the test still has to
        // follow the object until it is deleted.
        QPointer<CSplashScreen> splash = g_SplashScreen;
        EXPECT_TRUE(splash->isVisible());
        EXPECT_EQ(splash->size(), QSize(120, 80));
        EXPECT_EQ(splash->parentWidget(), &m_frame);
        EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
        const auto press = [this, key] {
            if (key)
                QTest::keyClick(&m_frame, Qt::Key_N);
            else
                QTest::mouseClick(&m_frame, Qt::LeftButton, {}, QPoint(20, 20));
        };
        press();
        EXPECT_EQ(g_SplashScreen, nullptr) << key;
        // Hidden but not yet deleted: the object stays valid until the deferred deletion is
        // delivered further down.
        EXPECT_FALSE(splash->isVisible());
        EXPECT_EQ(m_frame.keys + m_frame.buttons, 0) << "the press that hid the splash went no further";
        press();
        EXPECT_EQ(m_frame.keys + m_frame.buttons, 1) << "the next press is the window's";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(splash.isNull());
        // The second round, with the mouse, again expects a sum of 0 after its first press.
        m_frame.keys = m_frame.buttons = 0;
    }
}

TEST_F(SplashScreenTest, NoSplashWithoutAReadablePictureOrWhenNotEnabled)
{
    const QString text = m_dir.filePath(QStringLiteral("Text.dib"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    for (const QString& picture : { m_dir.filePath(QStringLiteral("missing.dib")), text }) {
        CSplashScreen::ShowSplashScreen(&m_frame, picture);
        EXPECT_EQ(g_SplashScreen, nullptr) << picture.toStdString();
    }
    // The good picture is used here, so the switch alone is what prevents the splash.
    CSplashScreen::EnableSplashScreen(false);
    CSplashScreen::ShowSplashScreen(&m_frame, m_picture);
    EXPECT_EQ(g_SplashScreen, nullptr);
}

TEST_F(SplashScreenTest, OneSplashAtATimeAndItsTimers)
{
    int checks = 0;
    CSplashScreen::SetUpdateCheck([&checks](QWidget*) { ++checks; });
    CSplashScreen::ShowSplashScreen(&m_frame, m_picture);
    CSplashScreen* first = g_SplashScreen;
    ASSERT_NE(first, nullptr);
    // A second call while a splash is up must neither replace it nor add another child to the
    // frame.
    CSplashScreen::ShowSplashScreen(&m_frame, m_picture);
    EXPECT_EQ(g_SplashScreen, first);
    EXPECT_EQ(m_frame.findChildren<CSplashScreen*>().size(), 1);

    ASSERT_NE(first->HideTimer(), nullptr);
    // No delay is set in this test; it relies on the 3000 that TearDown restores after a test that
    // changed it.
    EXPECT_EQ(first->HideTimer()->interval(), 3000);
    EXPECT_TRUE(first->HideTimer()->isSingleShot());
    EXPECT_TRUE(first->HideTimer()->isActive());
    ASSERT_NE(first->UpdateCheckTimer(), nullptr);
    EXPECT_EQ(first->UpdateCheckTimer()->interval(), 500);
    EXPECT_TRUE(first->UpdateCheckTimer()->isSingleShot());
    EXPECT_TRUE(first->UpdateCheckTimer()->isActive());
    // Timers fire from the event loop, and the test runs none before this line, so the 500 ms
    // check has not been called.
    CSplashScreen::HideSplashScreen();
    EXPECT_EQ(checks, 0);

    // Without an update check there is only the hide timer; when it fires the
    // splash goes.
    CSplashScreen::SetUpdateCheck(nullptr);
    CSplashScreen::SetHideDelay(20);
    CSplashScreen::ShowSplashScreen(&m_frame, m_picture);
    ASSERT_NE(g_SplashScreen, nullptr);
    EXPECT_EQ(g_SplashScreen->UpdateCheckTimer(), nullptr);
    // The wait ends as soon as the splash is gone; the minute is just an upper bound that keeps a
    // failure from hanging the run.
    QDeadlineTimer deadline(60000);
    while (g_SplashScreen && !deadline.hasExpired())
        QTest::qWait(10);
    EXPECT_EQ(g_SplashScreen, nullptr);
}

TEST_F(SplashScreenTest, ShippedPictureIsAWindowsBitmapBesideTheProgram)
{
    QFile file(CSplashScreen::DefaultPicturePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "Splash.dib is built beside the program";
    EXPECT_EQ(file.read(2), QByteArray("BM"));
    CSplashScreen::ShowSplashScreen(&m_frame);
    ASSERT_NE(g_SplashScreen, nullptr);
    EXPECT_EQ(g_SplashScreen->size(), g_SplashScreen->Picture().size());
    const QImage shown = g_SplashScreen->grab().toImage();
    // Compares the painted widget with the picture at the same coordinates, halfway across and in
    // the second row from the bottom, so the picture must be drawn unshifted and down to its lower
    // edge.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() - 2),
        g_SplashScreen->Picture().pixelColor(shown.width() / 2, shown.height() - 2));
}
