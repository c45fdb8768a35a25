#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "app/core/RecentFileList.h"
#include "app/ui/WelcomeDialog.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"

namespace
{
class WelcomeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedSamples = g_SamplesFolder;
        g_SamplesFolder = m_dir.filePath(QStringLiteral("Samples"));
        QDir().mkpath(g_SamplesFolder);
        g_WelcomeDialog = 1;
    }
    void TearDown() override
    {
        g_SamplesFolder = m_savedSamples;
        g_WelcomeDialog = 1;
    }
    QString Sample(const QString& name)
    {
        const QString path = QDir(g_SamplesFolder).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    // The recent labels, newest first, in a folder beside the samples.
    CRecentFileList Recent(int count)
    {
        CRecentFileList list;
        for (int i = count; i >= 1; --i)
            list.Add(m_dir.filePath(QStringLiteral("recent%1.labz").arg(i)));
        return list;
    }
    static void Move(QWidget& widget, QPoint point)
    {
        QMouseEvent move(QEvent::MouseMove, point, widget.mapToGlobal(point), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&widget, &move);
    }
    // Pixels of the grab in the rectangle drawn in the welcome rows' orange
    // rather than in white or the dark ground.
    static int OrangePixels(QWidget& widget, const QRect& area)
    {
        const QImage image = widget.grab().toImage();
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() - c.blue() > 100 && c.red() - c.green() > 50;
            }
        return count;
    }

    QTemporaryDir m_dir;
    QString m_savedSamples;
};

QPoint Centre(const CRect& rect)
{
    return rect.CenterPoint();
}
}

TEST_F(WelcomeDialogTest, RecentLabelsFirstThenSamplesUpToTenRows)
{
    for (const char* name : { "c.labz", "a.labz", "B.LAB", "notes.txt", "a.labz.bak", "b.lab~", "d.labz", "e.labz",
             "f.labz", "g.labz", "h.labz", "i.labz", "j.labz", "k.labz" })
        Sample(QString::fromLatin1(name));
    const struct {
        int recent;
        QStringList texts;
    } cases[] = {
        { 9,
            { "recent1.labz", "recent2.labz", "recent3.labz", "recent4.labz", "recent5.labz", "recent6.labz",
                "recent7.labz", "recent8.labz", "recent9.labz", "a.labz" } },
        { 0, { "a.labz", "B.LAB", "c.labz", "d.labz", "e.labz", "f.labz", "g.labz", "h.labz", "i.labz", "j.labz" } },
        { 2, { "recent1.labz", "recent2.labz", "a.labz", "B.LAB", "c.labz", "d.labz", "e.labz", "f.labz", "g.labz",
                 "h.labz" } },
    };
    for (const auto& c : cases) {
        const CRecentFileList recent = Recent(c.recent);
        CWelcomeDialog dialog(recent);
        QStringList texts;
        for (const tagLABELFILE& label : dialog.Labels())
            texts << (label.path.startsWith(g_SamplesFolder) ? label.text : QFileInfo(label.text).fileName());
        EXPECT_EQ(texts, c.texts) << c.recent;
        for (size_t row = 0; row < dialog.Labels().size(); ++row)
            EXPECT_EQ(dialog.Labels()[row].rect, CRect(16, 67 + 24 * int(row), 225, 83 + 24 * int(row)));
        const int below = 67 + 24 * int(dialog.Labels().size()) + 5;
        EXPECT_EQ(dialog.OpenRowRect(), CRect(16, below, 225, below + 16)) << c.recent;
        if (c.recent > 0) {
            EXPECT_EQ(dialog.Labels()[0].path, recent.Files()[0]);
        }
    }
}

TEST_F(WelcomeDialogTest, SampleThatIsAlsoRecentIsListedOnce)
{
    const QString crate = Sample(QStringLiteral("crate.labz"));
    Sample(QStringLiteral("box.labz"));
    Sample(QStringLiteral("tin.labz"));
    CRecentFileList recent;
    recent.Add(crate);
    // The same name in other letters counts as the same file.
    recent.Add(QDir(g_SamplesFolder).filePath(QStringLiteral("BOX.LABZ")));
    CWelcomeDialog dialog(recent);
    QStringList paths;
    for (const tagLABELFILE& label : dialog.Labels())
        paths << QFileInfo(label.path).fileName();
    EXPECT_EQ(paths, QStringList({ "BOX.LABZ", "crate.labz", "tin.labz" }));
}

// The last tile keeps the first one's margin to the window's edge, and the
// background picture fills the window unstretched.
TEST_F(WelcomeDialogTest, WindowHoldsEveryTileWithItsMargin)
{
    CWelcomeDialog dialog(Recent(0));
    const int margin = CWelcomeDialog::AreaRect(CWelcomeDialog::kAreaA).top;
    for (int area = 0; area < CWelcomeDialog::kAreaCount; ++area)
        EXPECT_LE(CWelcomeDialog::AreaRect(area).bottom + margin, dialog.height()) << area;
    EXPECT_EQ(LoadResPicture(477).size(), dialog.size());
}

TEST_F(WelcomeDialogTest, EachAreaRowAndTheCloseBoxEndsWithItsCommand)
{
    Sample(QStringLiteral("crate.labz"));
    const CRecentFileList recent = Recent(2);
    const QString sample = QDir(g_SamplesFolder).filePath(QStringLiteral("crate.labz"));
    const struct {
        const char* what;
        QPoint point;
        int result;
        QString path;
    } cases[] = {
        { "A", Centre(CWelcomeDialog::AreaRect(CWelcomeDialog::kAreaA)), 32945, {} },
        { "B", Centre(CWelcomeDialog::AreaRect(CWelcomeDialog::kAreaB)), 473, {} },
        { "C", Centre(CWelcomeDialog::AreaRect(CWelcomeDialog::kAreaC)), 1, {} },
        { "D", QPoint(300, 356), 476, {} },
        { "close", QPoint(640, 5), 1, {} },
        { "open another", QPoint(100, 67 + 24 * 3 + 5 + 8), 57601, {} },
        { "first row", QPoint(200, 75), 32944, recent.Files()[0] },
        { "sample row", QPoint(17, 67 + 48), 32944, sample },
    };
    for (const auto& c : cases) {
        for (const bool twice : { false, true }) {
            CWelcomeDialog dialog(recent);
            dialog.show();
            if (twice)
                QTest::mouseDClick(&dialog, Qt::LeftButton, {}, c.point);
            else
                QTest::mouseClick(&dialog, Qt::LeftButton, {}, c.point);
            EXPECT_FALSE(dialog.isVisible()) << c.what;
            EXPECT_EQ(dialog.result(), c.result) << c.what << " double click " << twice;
            EXPECT_EQ(dialog.m_path, c.path) << c.what;
        }
    }
    // Between the rows, in the gaps and on the plain background nothing happens.
    CWelcomeDialog dialog(recent);
    dialog.show();
    for (const QPoint point : { QPoint(100, 87), QPoint(150, 30), QPoint(600, 200), QPoint(250, 75) }) {
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, point);
        EXPECT_TRUE(dialog.isVisible()) << point.x() << "," << point.y();
    }
}

// Esc and closing the window end it as its close box does, with the blank
// label; Enter leaves it open.
TEST_F(WelcomeDialogTest, EscAndClosingEndItAsTheCloseBoxEnterLeavesItOpen)
{
    CWelcomeDialog dialog(CRecentFileList {});
    dialog.show();
    for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Enter }) {
        QTest::keyClick(&dialog, key);
        EXPECT_TRUE(dialog.isVisible()) << key;
    }
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), CWelcomeDialog::kBlankLabel);

    CWelcomeDialog closed(CRecentFileList {});
    closed.show();
    EXPECT_TRUE(closed.close());
    EXPECT_EQ(closed.result(), CWelcomeDialog::kBlankLabel);

    // Run in its own modal loop, as start-up runs it: Esc ends the loop.
    CWelcomeDialog modal(CRecentFileList {});
    QTimer::singleShot(0, &modal, [&modal] { QTest::keyClick(&modal, Qt::Key_Escape); });
    QTimer::singleShot(5000, &modal, [&modal] { modal.done(-1); });
    EXPECT_EQ(modal.exec(), CWelcomeDialog::kBlankLabel);

    ASSERT_NE(dialog.UpdateCheckTimer(), nullptr);
    EXPECT_EQ(dialog.UpdateCheckTimer()->interval(), 500);
    EXPECT_TRUE(dialog.UpdateCheckTimer()->isSingleShot());
}

TEST_F(WelcomeDialogTest, ShowAtStartupBoxFlipsTheVariableOnly)
{
    Profile::WriteInt(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"), 1);
    CWelcomeDialog dialog(CRecentFileList {});
    dialog.show();
    const QImage ticked = LoadResPicture(484);
    const QImage unticked = LoadResPicture(485);
    ASSERT_FALSE(ticked.isNull());
    EXPECT_EQ(dialog.ShownPicture(CWelcomeDialog::kAreaE), ticked);
    const QPoint box = Centre(CWelcomeDialog::AreaRect(CWelcomeDialog::kAreaE));
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, box);
    EXPECT_EQ(g_WelcomeDialog, 0);
    EXPECT_EQ(dialog.ShownPicture(CWelcomeDialog::kAreaE), unticked);
    // The box's middle is opaque in both pictures: the grab shows the one painted.
    ASSERT_NE(ticked.pixelColor(10, 10), unticked.pixelColor(10, 10));
    EXPECT_EQ(dialog.grab().toImage().pixelColor(box), unticked.pixelColor(10, 10)) << "the unticked box is painted";
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, box + QPoint(0, 300));
    QTest::mouseDClick(&dialog, Qt::LeftButton, {}, box);
    EXPECT_EQ(g_WelcomeDialog, 1);
    EXPECT_EQ(dialog.ShownPicture(CWelcomeDialog::kAreaE), ticked);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Settings"), QStringLiteral("WelcomeDialog"), -1), 1)
        << "the profile changes only at exit";

    // Opened again while the setting is off, the box shows it off.
    g_WelcomeDialog = 0;
    CWelcomeDialog again(CRecentFileList {});
    EXPECT_EQ(again.ShownPicture(CWelcomeDialog::kAreaE), unticked);
}

TEST_F(WelcomeDialogTest, HoverPaintsTheRowOrangeAndShowsItsPathInTheTooltip)
{
    const QString path = Sample(QStringLiteral("crate.labz"));
    CWelcomeDialog dialog(CRecentFileList {});
    dialog.resize(CWelcomeDialog::kWidth, CWelcomeDialog::kHeight);
    dialog.show();
    const QRect text(40, 67, 185, 17);
    const QRect openText(40, 96, 185, 17);
    EXPECT_EQ(OrangePixels(dialog, text), 0);

    Move(dialog, QPoint(100, 75));
    EXPECT_EQ(dialog.Labels()[0].hover, 1);
    EXPECT_GT(OrangePixels(dialog, text), 20) << "the hovered row's text is orange";
    EXPECT_EQ(dialog.ToolTipText(), path);
    EXPECT_EQ(dialog.toolTip().remove(QLatin1Char('\n')), QDir::toNativeSeparators(path));

    Move(dialog, QPoint(100, 100));
    EXPECT_EQ(dialog.Labels()[0].hover, 0);
    EXPECT_EQ(OrangePixels(dialog, text), 0);
    EXPECT_GT(OrangePixels(dialog, openText), 20) << "\"Open another label...\" is orange while hovered";
    EXPECT_TRUE(dialog.ToolTipText().isEmpty());

    const CRect a = CWelcomeDialog::AreaRect(CWelcomeDialog::kAreaA);
    Move(dialog, QPoint(100, 75));
    Move(dialog, Centre(a));
    EXPECT_EQ(dialog.ShownPicture(CWelcomeDialog::kAreaA), LoadResPicture(481));
    EXPECT_TRUE(dialog.ToolTipText().isEmpty()) << "the tooltip is emptied over the areas";
    Move(dialog, QPoint(a.left - 1, a.top));
    EXPECT_EQ(dialog.ShownPicture(CWelcomeDialog::kAreaA), LoadResPicture(478));
}

TEST_F(WelcomeDialogTest, LongPathsWrapInTheTooltip)
{
    const QString folder = g_SamplesFolder + QStringLiteral("/a rather long folder name for labels/another level "
                                                             "of folders/and one more to make it long");
    QDir().mkpath(folder);
    CRecentFileList recent;
    recent.Add(folder + QStringLiteral("/crate.labz"));
    CWelcomeDialog dialog(recent);
    dialog.show();
    Move(dialog, QPoint(100, 75));
    const QStringList lines = dialog.toolTip().split(QLatin1Char('\n'));
    EXPECT_GT(lines.size(), 1);
    EXPECT_EQ(lines.join(QString()), QDir::toNativeSeparators(recent.Files()[0]));
}

// Two recent labels of one name in folders that the shortened path leaves
// out read apart: each shows the folder that sets it apart, and its whole
// path as its tooltip. Labels of other names keep their short text.
TEST_F(WelcomeDialogTest, RecentLabelsOfOneNameReadApart)
{
    const QString deep = QStringLiteral("/srv/labels/customers/");
    const QStringList files = { deep + QStringLiteral("north-warehouse/Address label.labz"),
        deep + QStringLiteral("south-warehouse/Address label.labz"), deep + QStringLiteral("pallet.labz") };
    CRecentFileList recent;
    for (qsizetype i = files.size() - 1; i >= 0; --i)
        recent.Add(files[i]);
    CWelcomeDialog dialog(recent);
    dialog.resize(CWelcomeDialog::kWidth, CWelcomeDialog::kHeight);
    dialog.show();
    ASSERT_GE(dialog.Labels().size(), 3u);
    EXPECT_EQ(recent.GetDisplayName(0), recent.GetDisplayName(1)) << "the case to tell apart";
    EXPECT_EQ(dialog.Labels()[0].text, QStringLiteral("/.../north-warehouse/Address label.labz"));
    EXPECT_EQ(dialog.Labels()[1].text, QStringLiteral("/.../south-warehouse/Address label.labz"));
    EXPECT_EQ(dialog.Labels()[2].text, recent.GetDisplayName(2));
    for (int row : { 0, 1 }) {
        Move(dialog, Centre(dialog.Labels()[size_t(row)].rect));
        EXPECT_EQ(dialog.ToolTipText(), files[row]);
    }
}
