#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "browser/FileView.h"
#include "browser/ThumbList.h"
#include "platform/Bitmap.h"
#include "platform/ThumbnailReader.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/common/TestSupport.h"

using namespace halvane;

namespace
{
class ThumbListTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        MakeFolder(QStringLiteral("labels"));
        m_folder = Root() + QStringLiteral("/labels");
    }
    void TearDown() override
    {
        m_view.reset();
        BrowserTest::TearDown();
    }

    // A label file with a picture of that size beside it: one colour, or a
    // fine chequer of two that any blur greys.
    QString LabelWithPicture(const QString& name, QSize size, QColor color, bool chequer = false)
    {
        const QString label = MakeFile(QStringLiteral("labels/") + name, "label");
        CBitmap picture;
        EXPECT_TRUE(picture.Create(size.width(), size.height(), 24));
        picture.Image().fill(color);
        if (chequer)
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    if ((x / 2 + y / 2) % 2)
                        picture.Image().setPixelColor(x, y, Qt::black);
        EXPECT_TRUE(picture.SaveThumbnail(LabelThumbnailPath(label)));
        return label;
    }
    // The thumbnail pane of a shown file view of that size on the folder,
    // its pictures in.
    CThumbList* Pane(QSize size)
    {
        m_view = std::make_unique<CFileView>(1);
        m_view->resize(size);
        m_view->show();
        m_view->Populate(m_folder);
        // The scroll bars show and hide as the events come.
        QCoreApplication::processEvents();
        WaitForPictures(m_view->ThumbList());
        return m_view->ThumbList();
    }
    // Serves the window's events until no cell waits for its picture.
    static void WaitForPictures(CThumbList* pane)
    {
        QElapsedTimer clock;
        clock.start();
        while (pane->ReadingCount() > 0 && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        ASSERT_EQ(pane->ReadingCount(), 0);
        QCoreApplication::processEvents();
    }
    static QImage Shot(CThumbList* pane) { return pane->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The file names of the cells, in their order.
    static QStringList Names(const CThumbList* pane)
    {
        QStringList names;
        for (int i = 0; i < pane->GetCount(); ++i)
            names << QFileInfo(pane->GetAt(i).path).fileName();
        return names;
    }
    static int IndexOf(const CThumbList* pane, const QString& name)
    {
        for (int i = 0; i < pane->GetCount(); ++i)
            if (QFileInfo(pane->GetAt(i).path).fileName() == name)
                return i;
        return -1;
    }
    // Some dark pixel where the cell's caption is drawn.
    static bool CaptionInked(const QImage& shot, const CRect& cell, QPoint origin)
    {
        for (int y = cell.bottom - 20; y < cell.bottom - 6; ++y)
            for (int x = cell.left + 10; x < cell.left + 40; ++x) {
                const QPoint at = QPoint(x, y) + origin;
                if (shot.rect().contains(at) && qGray(shot.pixel(at)) < 100)
                    return true;
            }
        return false;
    }

    QString m_folder;
    std::unique_ptr<CFileView> m_view;
};

TEST_F(ThumbListTest, FiveLabelsInAPaneForThreeGiveRowsOfThreeAndTwo)
{
    for (const char* name : { "a.lab", "b.lab", "c.lab", "d.lab", "e.lab" })
        MakeFile(QStringLiteral("labels/") + QLatin1String(name));
    CThumbList* pane = Pane(QSize(500, 400));
    ASSERT_EQ(pane->GetCount(), 5);
    EXPECT_EQ(pane->Gaps(), QSize(13, 13));
    // The cells in name order, placed row by row.
    for (int i = 0; i < 5; ++i) {
        const int left = 13 + (i % 3) * 141, top = 13 + (i / 3) * 141;
        EXPECT_EQ(pane->GetAt(i).cell, CRect(left, top, left + 128, top + 128)) << i;
    }
    EXPECT_FALSE(pane->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(pane->verticalScrollBar()->isVisible());
    EXPECT_EQ(pane->Origin(), QPoint(0, 0));
}

TEST_F(ThumbListTest, APaneNarrowerThanOneCellShowsOneColumnAndAHorizontalBar)
{
    MakeFile(QStringLiteral("labels/a.lab"));
    MakeFile(QStringLiteral("labels/b.lab"));
    CThumbList* pane = Pane(QSize(100, 600));
    ASSERT_EQ(pane->GetCount(), 2);
    const std::vector<CRect> cells { pane->GetAt(0).cell, pane->GetAt(1).cell };
    EXPECT_EQ(cells[0].left, 13);
    EXPECT_EQ(cells[1].left, 13);
    EXPECT_EQ(cells[1].top, 154);
    EXPECT_TRUE(pane->horizontalScrollBar()->isVisible());
    EXPECT_EQ(pane->horizontalScrollBar()->maximum(), pane->ContentSize().width() - pane->viewport()->width());
    EXPECT_FALSE(pane->verticalScrollBar()->isVisible());
}

TEST_F(ThumbListTest, EveryLabelNameAppearsAndOnlyCurrentPicturesShow)
{
    const QString x = LabelWithPicture(QStringLiteral("x.labz"), QSize(120, 120), Qt::red);
    MakeFile(QStringLiteral("labels/y.lab"));
    MakeFile(QStringLiteral("labels/U.LAB"));
    MakeFile(QStringLiteral("labels/z.lab.bak"));
    const QString z = LabelWithPicture(QStringLiteral("s.lab"), QSize(120, 120), Qt::blue);
    MakeFile(QStringLiteral("labels/q.txt"));
    MakeFolder(QStringLiteral("labels/folder.lab"));
    // s's picture was written for an earlier state of its label.
    {
        QFile picture(LabelThumbnailPath(z));
        ASSERT_TRUE(picture.open(QIODevice::ReadWrite));
        ASSERT_TRUE(picture.setFileTime(
            QFileInfo(z).lastModified().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // A picture that is no picture.
    MakeFile(QStringLiteral("labels/w.lab"));
    MakeFile(QStringLiteral("labels/w.cmp"), "garbage");
    CThumbList* pane = Pane(QSize(700, 400));
    // A backup of a label is none.
    EXPECT_EQ(Names(pane), (QStringList { "s.lab", "U.LAB", "w.lab", "x.labz", "y.lab" }));

    const QImage shot = Shot(pane);
    for (const char* name : { "s.lab", "w.lab", "x.labz", "y.lab" }) {
        const int i = IndexOf(pane, QLatin1String(name));
        ASSERT_GE(i, 0);
        const tagTHUMBNAIL& cell = pane->GetAt(i);
        EXPECT_TRUE(CaptionInked(shot, cell.cell, pane->Origin())) << name;
        const QPoint middle = QPoint((cell.cell.left + cell.cell.right) / 2, cell.cell.top + 40) + pane->Origin();
        if (QLatin1String(name) == QLatin1String("x.labz")) {
            EXPECT_FALSE(cell.picture.isNull());
            EXPECT_EQ(QColor(shot.pixel(middle)), QColor(Qt::red));
        } else {
            EXPECT_TRUE(cell.picture.isNull()) << name;
            EXPECT_EQ(QColor(shot.pixel(middle)), QColor(Qt::white)) << name;
        }
    }
}

// The thumbnails are the labels that the file list shows, in its order by
// name: ignoring case, names equal but for case by their bytes, and a number
// in a name by its characters (label10 before label2), as the list sorts.
TEST_F(ThumbListTest, TheCellsAreTheFileListsLabelsInItsOrderByName)
{
    for (const char* name : { "rec.labz", "rec.labz.bak", "Rec2.lab", "label2.labz", "label10.labz", "B.lab", "a.LABZ",
             "crate.lab", "Crate.lab", "notes.txt", "b.lab~" })
        MakeFile(QStringLiteral("labels/") + QLatin1String(name));
    const QStringList expected { "a.LABZ", "B.lab", "Crate.lab", "crate.lab", "label10.labz", "label2.labz", "rec.labz",
        "Rec2.lab" };
    EXPECT_EQ(Names(Pane(QSize(700, 400))), expected);
    // The list, labels only, sorted by name.
    ASSERT_TRUE(m_view->OnCommand(106));
    m_view->Populate(m_folder);
    QStringList listed;
    for (int row = 0; row < m_view->ItemCount(); ++row)
        listed << m_view->ItemText(row, 0);
    EXPECT_EQ(listed, expected);
}

TEST_F(ThumbListTest, WideAndTallPicturesKeepTheirProportions)
{
    LabelWithPicture(QStringLiteral("wide.lab"), QSize(300, 100), Qt::red);
    LabelWithPicture(QStringLiteral("tall.lab"), QSize(100, 300), Qt::blue);
    LabelWithPicture(QStringLiteral("small.lab"), QSize(20, 10), Qt::green);
    CThumbList* pane = Pane(QSize(700, 400));
    ASSERT_EQ(pane->GetCount(), 3);
    const QImage shot = Shot(pane);
    struct Case {
        const char* name;
        CRect offsets; // the picture within its cell
        QColor color;
    };
    // The space is the cell less 10 by 30 (118 by 98), its corner at 5, 5.
    const Case cases[] = {
        { "wide.lab", CRect(5, 34, 123, 73), Qt::red }, // 118 x 39
        { "tall.lab", CRect(47, 5, 80, 103), Qt::blue }, // 33 x 98
        { "small.lab", CRect(5, 24, 123, 83), Qt::green }, // enlarged to 118 x 59
    };
    for (const Case& c : cases) {
        const int i = IndexOf(pane, QLatin1String(c.name));
        ASSERT_GE(i, 0);
        const tagTHUMBNAIL& cell = pane->GetAt(i);
        CRect expected = c.offsets;
        expected.OffsetRect(cell.cell.left, cell.cell.top);
        EXPECT_EQ(cell.pictureRect, expected) << c.name;
        EXPECT_EQ(cell.picture.size(), QSize(expected.Width(), expected.Height())) << c.name;
        // Drawn there and nowhere beside it.
        const QPoint origin = pane->Origin();
        EXPECT_EQ(QColor(shot.pixel(expected.CenterPoint() + origin)), c.color) << c.name;
        EXPECT_EQ(QColor(shot.pixel(QPoint(expected.left, expected.top) + origin)), c.color) << c.name;
        EXPECT_EQ(QColor(shot.pixel(QPoint(expected.right - 1, expected.bottom - 1) + origin)), c.color) << c.name;
        EXPECT_EQ(QColor(shot.pixel(QPoint(expected.left - 2, expected.top + 2) + origin)), QColor(Qt::white)) << c.name;
        EXPECT_EQ(QColor(shot.pixel(QPoint(expected.left + 2, expected.top - 2) + origin)), QColor(Qt::white)) << c.name;
    }
}

TEST_F(ThumbListTest, ScrollStepsAndAnEnlargedPaneThatFitsResetsTheOrigin)
{
    for (int i = 0; i < 6; ++i)
        MakeFile(QStringLiteral("labels/l%1.lab").arg(i));
    CThumbList* pane = Pane(QSize(200, 300));
    QScrollBar* bar = pane->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const int range = bar->maximum();
    EXPECT_EQ(range, pane->ContentSize().height() - pane->viewport()->height());
    ASSERT_GT(range, 100);
    const int line = range / 20, page = range / 5;
    using S = CThumbList::ScrollRequest;
    const struct {
        S request;
        int thumb;
        int expected;
    } steps[] = {
        { S::LineUp, 0, 0 },
        { S::LineDown, 0, line },
        { S::PageDown, 0, line + page },
        { S::ThumbTrack, 5, line + page },
        { S::EndScroll, 0, line + page },
        { S::LineUp, 0, page },
        { S::ThumbPosition, 7, 7 },
        { S::PageUp, 0, 0 },
        { S::ThumbPosition, range + 50, range },
        { S::LineDown, 0, range },
        { S::Top, 0, 0 },
        { S::Bottom, 0, range },
    };
    for (const auto& step : steps) {
        pane->Scroll(Qt::Vertical, step.request, step.thumb);
        EXPECT_EQ(bar->value(), step.expected) << int(step.request);
        EXPECT_EQ(pane->Origin().y(), -step.expected) << int(step.request);
    }
    // Scrolled to the end, the cells are hit where they show.
    const CRect last = pane->GetAt(5).cell;
    EXPECT_EQ(pane->HitTest(QPoint(last.left + 5, last.top + 5 - range)), 5);
    EXPECT_EQ(pane->HitTest(QPoint(last.left + 5, last.top + 5)), -1);

    // Enlarged until everything fits: no bar, the origin back at 0.
    m_view->resize(1200, 900);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(pane->Origin(), QPoint(0, 0));
    EXPECT_EQ(pane->GetAt(5).cell.top, 13);
}

TEST_F(ThumbListTest, ANewCellSizeKeepsTheGapsAndLayingOutAgainDrawsTheSamePixels)
{
    LabelWithPicture(QStringLiteral("a.lab"), QSize(200, 160), Qt::white, true);
    LabelWithPicture(QStringLiteral("b.lab"), QSize(90, 200), Qt::yellow, true);
    CThumbList* pane = Pane(QSize(600, 400));
    ASSERT_EQ(pane->GetCount(), 2);
    const QImage once = Shot(pane);
    pane->Layout();
    EXPECT_EQ(Shot(pane), once);

    // A smaller size and back: the pictures are scaled from the pictures as
    // read, not from the shrunken copies, also when the size changes back
    // before the smaller pictures have come.
    g_cxThumb = g_cyThumb = 60;
    pane->Layout();
    EXPECT_EQ(pane->Gaps(), QSize(13, 13));
    EXPECT_EQ(pane->GetAt(1).cell.left, 13 + 73);
    // 200 x 160 into 50 x 30: fitted to the height.
    const tagTHUMBNAIL& a = pane->GetAt(IndexOf(pane, QStringLiteral("a.lab")));
    EXPECT_EQ(a.pictureRect.Width(), 38);
    WaitForPictures(pane);
    EXPECT_EQ(a.picture.size(), QSize(38, 30));
    g_cxThumb = g_cyThumb = 128;
    pane->Layout();
    WaitForPictures(pane);
    EXPECT_EQ(Shot(pane), once);
    g_cxThumb = g_cyThumb = 60;
    pane->Layout();
    g_cxThumb = g_cyThumb = 128;
    pane->Layout();
    WaitForPictures(pane);
    EXPECT_EQ(Shot(pane), once);

    // A larger size: the old gaps, the new cells.
    g_cxThumb = 200;
    g_cyThumb = 150;
    pane->Layout();
    EXPECT_EQ(pane->GetAt(0).cell, CRect(13, 13, 213, 163));
    EXPECT_EQ(pane->GetAt(1).cell, CRect(226, 13, 426, 163));
}

TEST_F(ThumbListTest, AClickOnACellPrintsItsLabelAndOneBetweenCellsNothing)
{
    MakeFile(QStringLiteral("labels/first.lab"), "not a label");
    MakeFile(QStringLiteral("labels/second.lab"), "not a label either");
    CThumbList* pane = Pane(QSize(500, 400));
    ASSERT_EQ(pane->GetCount(), 2);
    MessageRecorder messages;
    g_strLastTemplate = QStringLiteral("/before");

    // The gap between the two cells, and below them.
    const CRect cell = pane->GetAt(IndexOf(pane, QStringLiteral("second.lab"))).cell;
    for (QPoint gap : { QPoint(13 + 128 + 6, 50), QPoint(40, 13 + 128 + 6), QPoint(5, 5) }) {
        EXPECT_EQ(pane->HitTest(gap), -1);
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, gap);
    }
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(g_strLastTemplate, QStringLiteral("/before"));

    // The caption of the second: the designer is started on that label, which
    // it cannot open.
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, QPoint(cell.left + 12, cell.bottom - 14));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64926 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(m_folder + QStringLiteral("/second.lab")));
    EXPECT_FALSE(messages.Messages()[0].text.contains(QStringLiteral("first.lab")));
    EXPECT_EQ(g_strLastTemplate, Root() + QStringLiteral("/labels"));
}

TEST_F(ThumbListTest, ThePointerChangesOverCells)
{
    MakeFile(QStringLiteral("labels/a.lab"));
    CThumbList* pane = Pane(QSize(500, 400));
    ASSERT_EQ(pane->CellCursor().shape(), Qt::BitmapCursor);
    const auto moveTo = [pane](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, pane->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane->viewport(), &move);
    };
    moveTo(QPoint(60, 60));
    EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::BitmapCursor);
    moveTo(QPoint(300, 300));
    EXPECT_EQ(pane->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ThumbListTest, AFolderThatCannotBeReadGivesNoCells)
{
    MakeFile(QStringLiteral("labels/a.lab"));
    CThumbList* pane = Pane(QSize(500, 400));
    ASSERT_EQ(pane->GetCount(), 1);
    for (const QString& folder : { QString(), Root() + QStringLiteral("/missing") }) {
        pane->SetFolder(folder);
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->GetCount(), 0);
        EXPECT_FALSE(pane->verticalScrollBar()->isVisible());
        EXPECT_EQ(pane->HitTest(QPoint(20, 20)), -1);
    }
}
}

namespace
{
TEST_F(ThumbListTest, TheCellsShowFirstAndEachPictureComesToItsOwnCell)
{
    // More labels than the pane shows, each with a colour of its own; every
    // seventh without a picture.
    const int count = 60;
    const auto colorOf = [](int i) { return QColor::fromHsv(i * 6, 255, 230).toRgb(); };
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("c%1.lab").arg(i, 2, 10, QLatin1Char('0'));
        if (i % 7 == 3)
            MakeFile(QStringLiteral("labels/") + name);
        else
            LabelWithPicture(name, QSize(120, 60), colorOf(i));
    }
    m_view = std::make_unique<CFileView>(1);
    m_view->resize(700, 400);
    m_view->show();
    QCoreApplication::processEvents();
    CThumbList* pane = m_view->ThumbList();
    QSignalSpy done(pane, &CThumbList::PicturesRead);
    m_view->Populate(m_folder);

    // Back from the folder before the window's thread has decoded anything:
    // every cell is there with its caption, every picture still to come.
    ASSERT_EQ(pane->GetCount(), count);
    EXPECT_EQ(pane->ReadingCount(), count);
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(pane->GetAt(i).reading) << i;
        EXPECT_TRUE(pane->GetAt(i).picture.isNull()) << i;
    }
    EXPECT_TRUE(CaptionInked(Shot(pane), pane->GetAt(0).cell, pane->Origin()));

    WaitForPictures(pane);
    EXPECT_EQ(done.count(), 1);
    for (int i = 0; i < count; ++i) {
        const tagTHUMBNAIL& cell = pane->GetAt(i);
        const int label = QFileInfo(cell.path).baseName().mid(1).toInt();
        EXPECT_FALSE(cell.reading);
        if (label % 7 == 3) {
            EXPECT_TRUE(cell.picture.isNull()) << label;
            continue;
        }
        ASSERT_FALSE(cell.picture.isNull()) << label;
        EXPECT_EQ(cell.picture.size(), QSize(118, 59)) << label;
        EXPECT_EQ(cell.picture.pixelColor(59, 29), colorOf(label)) << label;
    }
    // Scrolled to the end, the last row shows its own pictures.
    pane->Scroll(Qt::Vertical, CThumbList::Bottom);
    const QImage shot = Shot(pane);
    for (int i = count - 3; i < count; ++i) {
        const tagTHUMBNAIL& cell = pane->GetAt(i);
        const int label = QFileInfo(cell.path).baseName().mid(1).toInt();
        const QPoint middle = cell.cell.CenterPoint() + QPoint(0, -10) + pane->Origin();
        ASSERT_TRUE(shot.rect().contains(middle)) << label;
        EXPECT_EQ(QColor(shot.pixel(middle)), label % 7 == 3 ? QColor(Qt::white) : colorOf(label)) << label;
    }
}

TEST_F(ThumbListTest, PicturesOfAFolderLeftBeforeTheyCameAreDropped)
{
    // The same names in both folders: a picture of the first that reached a
    // cell of the second would show red, or leave a cell of the second
    // without its own.
    const int count = 40;
    const QString first = m_folder;
    const QString second = MakeFolder(QStringLiteral("second"));
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("l%1.lab").arg(i, 2, 10, QLatin1Char('0'));
        LabelWithPicture(name, QSize(80, 80), Qt::red);
        const QString label = MakeFile(QStringLiteral("second/") + name, "label");
        CBitmap picture;
        ASSERT_TRUE(picture.Create(80, 80, 24));
        picture.Image().fill(Qt::blue);
        ASSERT_TRUE(picture.SaveThumbnail(LabelThumbnailPath(label)));
    }
    m_view = std::make_unique<CFileView>(1);
    m_view->resize(700, 400);
    m_view->show();
    CThumbList* pane = m_view->ThumbList();
    m_view->Populate(first);
    // Some of the first folder's pictures come, others are on their way.
    QElapsedTimer clock;
    clock.start();
    while (pane->ReadingCount() == count && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    m_view->Populate(second);
    ASSERT_EQ(pane->GetCount(), count);
    WaitForPictures(pane);
    for (int i = 0; i < count; ++i) {
        const tagTHUMBNAIL& cell = pane->GetAt(i);
        EXPECT_TRUE(cell.path.startsWith(second)) << cell.path.toStdString();
        ASSERT_FALSE(cell.picture.isNull()) << i;
        EXPECT_EQ(cell.picture.pixelColor(cell.picture.width() / 2, cell.picture.height() / 2), QColor(Qt::blue)) << i;
    }
}
}

// Long names never run into the next cell's caption: each caption stays
// within its own cell, shortened in its middle so that its start and its
// extension show, and short names stay whole. At the default cell size and
// at the smallest, the captions' rectangles meet nowhere and no caption ink
// falls between the cells.
TEST_F(ThumbListTest, CaptionsStayWithinTheirCellsAndNeverOverlap)
{
    const QString longName = QStringLiteral("Warehouse shelf label for the north hall, aisle 12.labz");
    const QStringList names { longName, QStringLiteral("Warehouse shelf label for the south hall, aisle 3.labz"),
        QStringLiteral("a.lab"), QStringLiteral("Pallet.labz"),
        QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW.lab") };
    for (const QString& name : names)
        MakeFile(QStringLiteral("labels/") + name);
    const int cx = g_cxThumb, cy = g_cyThumb;
    for (const int side : { 128, 50 }) {
        SCOPED_TRACE(side);
        g_cxThumb = g_cyThumb = side;
        m_view.reset();
        CThumbList* pane = Pane(QSize(4 * (side + side / 10) + 40, 600));
        ASSERT_EQ(pane->GetCount(), names.size());
        std::vector<QRect> captions;
        for (int i = 0; i < pane->GetCount(); ++i) {
            const tagTHUMBNAIL& cell = pane->GetAt(i);
            const QString name = QFileInfo(cell.path).fileName();
            const QString shown = pane->CaptionText(i);
            const QRect caption = pane->CaptionRect(i);
            EXPECT_GE(caption.left(), cell.cell.left) << name.toStdString();
            EXPECT_LE(caption.right(), cell.cell.right) << name.toStdString() << ": " << shown.toStdString();
            EXPECT_GE(caption.top(), cell.cell.top) << name.toStdString();
            if (QFontMetrics(CThumbList::CaptionFont()).horizontalAdvance(name) <= cell.cell.Width() - 10) {
                EXPECT_EQ(shown, name);
            } else {
                EXPECT_NE(shown, name);
                EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
            }
            for (size_t j = 0; j < captions.size(); ++j)
                EXPECT_FALSE(caption.intersects(captions[j])) << name.toStdString() << " meets caption " << j;
            captions.push_back(caption);
        }
        // What the pane paints: no ink in the gap before the second cell of
        // the first row, on the captions' line.
        const QImage shot = Shot(pane);
        const tagTHUMBNAIL& second = pane->GetAt(1);
        ASSERT_EQ(second.cell.top, pane->GetAt(0).cell.top) << "two cells in the first row";
        const QRect line = pane->CaptionRect(1);
        for (int x = pane->GetAt(0).cell.right; x < second.cell.left; ++x)
            for (int y = line.top(); y <= line.bottom(); ++y) {
                const QPoint at = QPoint(x, y) + pane->Origin();
                if (shot.rect().contains(at)) {
                    EXPECT_EQ(QColor(shot.pixel(at)), QColor(Qt::white)) << "ink between the cells at " << x << "," << y;
                }
            }
    }
    g_cxThumb = cx;
    g_cyThumb = cy;
}
