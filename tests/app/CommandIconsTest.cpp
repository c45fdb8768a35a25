#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

#include "app/MainFrame.h"
#include "app/icons/CommandIcons.h"
#include "barcode/Code128Auto.h"
#include "design/DesignView.h"
#include "design/ElementView.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Line.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "tests/common/TestSupport.h"

namespace
{
// The browser's toolbar buttons (without separators) and its program icon's
// lookups; the browser itself calls the same functions.
const int kBrowserButtons[] = { 101, 102, 103, 104, 105, 106, 107, 32772, 57667 };

QImage Drawn(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal)
{
    return icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// How many pixels of the picture drawn at the size are not transparent.
int InkedPixels(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal)
{
    const QImage image = Drawn(icon, size, mode);
    if (image.size() != QSize(size, size))
        return 0;
    int inked = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    return inked;
}

// A picture that tells something: drawn at every size, more than a speck, and
// not a plain patch of one colour.
void ExpectDrawn(const QIcon& icon, const std::string& what)
{
    SCOPED_TRACE(what);
    ASSERT_FALSE(icon.isNull());
    for (int size : { 16, 24, 32 }) {
        EXPECT_GT(InkedPixels(icon, size), size * size / 10) << size << " px";
        const QImage image = Drawn(icon, size);
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        EXPECT_GE(colours.size(), 2) << size << " px";
    }
    // A disabled button shows a picture too.
    EXPECT_GT(InkedPixels(icon, 16, QIcon::Disabled), 0);
    // On a screen of twice the density the drawing is made at twice the pixels, not scaled up.
    const QPixmap dense = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(dense.size(), QSize(32, 32));
    EXPECT_EQ(dense.toImage().convertToFormat(QImage::Format_ARGB32), Drawn(icon, 32));
}

class CommandIconsTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetLabelState(); }
    void TearDown() override
    {
        SetRightPaneFactory(nullptr);
        ResetLabelState();
    }
};
}

// Every button of the three toolbars shows its picture only, with its text as
// the tooltip, and every menu item of the same command carries that picture.
TEST_F(CommandIconsTest, EveryToolbarButtonShowsItsOwnPicture)
{
    CSignData doc;
    CMainFrame frame(&doc);
    frame.resize(1000, 700);
    frame.show();
    EXPECT_FALSE(frame.windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().isNull());

    std::map<int, QImage> pictures;
    int buttons = 0;
    for (QToolBar* bar : { frame.MainToolBar(), frame.ToolsToolBar(), frame.AlignToolBar() }) {
        EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly) << bar->objectName().toStdString();
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            const int id = action->data().toInt();
            const std::string what = bar->objectName().toStdString() + " " + std::to_string(id);
            ++buttons;
            ExpectDrawn(action->icon(), what);
            EXPECT_EQ(action->toolTip(), QString(action->text()).remove(QLatin1Char('&')).remove(QStringLiteral("...")))
                << what;
            EXPECT_NE(action->text(), QString::number(id)) << what << ": the command has no text";
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
            ASSERT_NE(button, nullptr) << what;
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << what;
            EXPECT_FALSE(button->icon().isNull()) << what;
            pictures[id] = action->icon().pixmap(QSize(16, 16), 1.0).toImage();
        }
    }
    EXPECT_EQ(buttons, 25 + 10 + 15);
    // No two commands share a picture: a mistaken name in the lookup shows.
    for (auto a = pictures.begin(); a != pictures.end(); ++a)
        for (auto b = std::next(a); b != pictures.end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first << " and " << b->first << " look alike";

    // Menu items of a toolbar command carry the same picture.
    int shared = 0;
    for (QAction* top : frame.menuBar()->actions())
        for (QAction* item : top->menu()->actions()) {
            const int id = item->data().toInt();
            if (pictures.count(id)) {
                ++shared;
                EXPECT_EQ(item->icon().cacheKey(), frame.Command(id)->icon().cacheKey()) << id;
                ExpectDrawn(item->icon(), "menu " + std::to_string(id));
            }
        }
    EXPECT_GE(shared, 5);
}

// The label browser's toolbar and its program icon, through the lookups it calls.
TEST_F(CommandIconsTest, BrowserPicturesAndProgramIcons)
{
    for (int id : kBrowserButtons)
        ExpectDrawn(BrowserCommandIcon(id), "browser " + std::to_string(id));
    ExpectDrawn(ProgramIcon(), "Quorvane");
    ExpectDrawn(BrowserProgramIcon(), "Halvane");
    // The program icons are drawn for the desktop's sizes too.
    EXPECT_GT(InkedPixels(ProgramIcon(), 64), 64 * 64 / 4);
    EXPECT_GT(InkedPixels(BrowserProgramIcon(), 64), 64 * 64 / 4);
    EXPECT_NE(ProgramIcon().pixmap(32, 32).toImage(), BrowserProgramIcon().pixmap(32, 32).toImage());

    // The browser's 32772 imports a zip archive; the designer's resets a print
    // run and has no picture of its own.
    EXPECT_TRUE(CommandIcon(32772).isNull());
    EXPECT_EQ(BrowserCommandIcon(32772).pixmap(16, 16).toImage(), CommandIcon(32912).pixmap(16, 16).toImage());
    // The browser's view commands are not the designer's.
    for (int id : { 101, 104, 107 })
        EXPECT_TRUE(CommandIcon(id).isNull()) << id;
    EXPECT_TRUE(BrowserCommandIcon(32847).isNull());
}

// The main window with a label open, written into the build folder so that a
// reviewer can look at the pictures in place.
TEST_F(CommandIconsTest, ScreenshotOfTheMainWindowWithALabel)
{
    InstallDesignForms();
    tagPAPERINFO stock = CPaper::BuiltInStock();
    g_Paper.Add(stock);
    g_Paper.Select(stock.name);
    CSignData doc;
    doc.OnNewDocument();
    auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
    box->SetRect(nullptr, CRect(40, 40, 960, 760));
    auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
    text->m_origin = QPoint(100, 100);
    text->SetText(nullptr, QStringLiteral("Crate 24"));
    auto* line = static_cast<CLine*>(g_ElementList.CreateElement(QStringLiteral("CLine")));
    line->m_start = QPoint(60, 300);
    line->m_end = QPoint(940, 300);
    line->m_thickness = 8;
    line->RecalcBounds(nullptr);
    auto* barcode = static_cast<CCode128Auto*>(g_ElementList.CreateElement(QStringLiteral("CCode128Auto")));
    ASSERT_NE(barcode, nullptr);
    barcode->m_barOrigin = QPoint(100, 380);
    barcode->m_data = barcode->m_designValue = QStringLiteral("QV-0024");
    barcode->Rebuild();

    CMainFrame frame(&doc);
    frame.resize(1280, 800);
    frame.show();
    frame.GetDesignView()->OnInitialUpdate();
    frame.GetDesignView()->ZoomToFit();
    QCoreApplication::processEvents();

    const QImage shot = frame.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/main-window.png");
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), shot.size());
}
