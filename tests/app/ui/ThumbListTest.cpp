/*
 * Checks the thumbnail list from finding label files to painting, clicking and scrolling. Fill
 * puts the folder's labels into the global g_ThumbnailArray, Show lays out the cells and asks the
 * loader for pictures, and these arrive later through the event loop, so tests wait until
 * ReadingCount is 0 before looking at them. Results are read from the array's entries and from
 * grabbed pixels. Where the timing or number of reads matters, a ReadGate replaces the loader's
 * reader; it can hold reads back and counts them for each label.
 */
#include "app/ui/ThumbList.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/core/ThumbnailArray.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/ThumbListLoader.h"
#include "tests/common/ReadGate.h"
#include "tests/common/TestSupport.h"

namespace
{
// Opening for writing empties an existing file first. A failed ASSERT leaves this helper but not
// the test that called it.
void WriteThumbBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void SetThumbWriteTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    // The file must be open for its time to be set; opening it for reading and writing keeps its
    // contents.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

void PressThumb(QWidget* widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

void ThumbKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The bounding box of the pixels darker than white inside the area.
QRect InkBounds(const QImage& image, const QRect& area)
{
    // Starts as a null rectangle, and uniting that with a pixel gives the pixel's own rectangle.
    // An area without ink therefore returns an empty result, which the tests use to prove that
    // nothing was drawn.
    QRect bounds;
    // The right and bottom of a QRect are its last pixels, not one past them, so both loops
    // include their upper bound.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).lightness() < 250)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

class ThumbListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        // The array is shared by every list in the process; entries left by an earlier test would
        // otherwise count as this one's.
        FreeThumbnailArray(g_ThumbnailArray);
        g_cxThumb = g_cyThumb = 128;
        g_LastTemplatePath.clear();
        // The frame is added on both sides so that the viewport is exactly 600 wide, the width the
        // expected columns are worked out from.
        m_list.resize(600 + 2 * m_list.frameWidth(), 700);
        m_list.show();
    }
    void TearDown() override
    {
        FreeThumbnailArray(g_ThumbnailArray);
        g_cxThumb = g_cyThumb = 128;
        ResetLabelState();
    }
    QString Path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // A label file with its thumbnail: a label of that size in tenths of a
    // millimetre, covered by a filled box, drawn by the document.
    QString Label(const QString& name, int width = 1000, int height = 500)
    {
        const QString path = Path(name);
        // Written before the thumbnail on purpose: a picture older than its label is not shown.
        // The bytes are no real label; what gets drawn comes from the global elements and paper
        // set below.
        WriteThumbBytes(path, "label " + name.toUtf8());
        g_ElementList.DeleteAll();
        g_Paper.m_current.width = width;
        g_Paper.m_current.height = height;
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(0, 0, width, height));
        box->SetFill(true);
        CSignData::WriteThumbnail(path);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QFile::exists(LabelThumbnailPath(path)));
        return path;
    }
    // A label file without a thumbnail.
    QString BareLabel(const QString& name)
    {
        const QString path = Path(name);
        WriteThumbBytes(path, "label");
        return path;
    }
    // The folder laid out, its pictures in.
    void FillAndShow()
    {
        m_list.Fill(m_dir.path());
        m_list.Show();
        WaitForPictures();
    }
    void WaitForPictures()
    {
        // Pictures are delivered by events, so these must be served while waiting; a plain sleep
        // would never see the count drop.
        ASSERT_TRUE(ServeEventsUntil([this] { return m_list.ReadingCount() == 0; }));
    }
    // The array keeps ownership of the entry. Its index follows the order of the file names, not
    // that in which a test created them.
    tagTHUMBNAIL* Entry(int i) const { return g_ThumbnailArray.GetAt(i); }

    QTemporaryDir m_dir;
    CThumbList m_list;
};
}

TEST_F(ThumbListTest, NineLabelsInFourColumnsOfTheDefaultCell)
{
    for (int i = 1; i <= 9; ++i)
        BareLabel(QStringLiteral("label%1.labz").arg(i));
    ASSERT_EQ(m_list.viewport()->width(), 600);
    FillAndShow();
    ASSERT_EQ(m_list.GetCount(), 9);
    EXPECT_EQ(m_list.Spacing(), QSize(13, 13));
    // Cells are 128 wide with gaps of 13, so columns start 141 apart. The fourth ends at 436 + 128
    // = 564; a fifth would end at 705, beyond the 600 available.
    const int xs[] = { 13, 154, 295, 436 };
    for (int i = 0; i < 9; ++i) {
        const int x = xs[i % 4];
        // Index 8 falls in the third row: 13 + 2 * 141 = 295, the row the content height below is
        // built on.
        const int y = 13 + (i / 4) * 141;
        EXPECT_EQ(Entry(i)->cell, CRect(x, y, x + 128, y + 128)) << i;
        EXPECT_EQ(Entry(i)->caption, QStringLiteral("label%1.labz").arg(i + 1));
    }
    const int extent = m_list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_list);
    EXPECT_EQ(m_list.ContentSize(), QSize(141 * 4 + extent + 13, 295 + 128 + 13 + extent));
    EXPECT_FALSE(m_list.verticalScrollBar()->isVisible()) << "the grid fits";
}

TEST_F(ThumbListTest, LabelFilesAreFoundByPatternIgnoringCase)
{
    BareLabel(QStringLiteral("b.labz"));
    BareLabel(QStringLiteral("A.LAB"));
    BareLabel(QStringLiteral("c.lab.bak"));
    BareLabel(QStringLiteral("b.labz.bak"));
    BareLabel(QStringLiteral("notes.txt"));
    BareLabel(QStringLiteral("lab.cmp"));
    // A folder whose name matches the pattern must not be taken for a label.
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.lab"));
    // A backup beside a label is no label.
    EXPECT_EQ(FindLabelFiles(m_dir.path()), (QStringList { Path("A.LAB"), Path("b.labz") }));
    EXPECT_TRUE(FindLabelFiles(Path("missing")).isEmpty());

    // An empty folder: no cells, content of one empty row.
    QTemporaryDir empty;
    m_list.Fill(empty.path());
    m_list.Show();
    EXPECT_EQ(m_list.GetCount(), 0);
    EXPECT_EQ(m_list.ReadingCount(), 0);
}

TEST_F(ThumbListTest, ATwoToOneThumbnailIsDrawnFittedAndCentredInItsBox)
{
    const QString path = Label(QStringLiteral("wide.labz"), 1000, 500);
    FillAndShow();
    ASSERT_EQ(m_list.GetCount(), 1);
    // Inner box 118 x 98 from (18, 18): 118 x 59, 19 pixels down.
    EXPECT_EQ(Entry(0)->pictureRect, CRect(18, 37, 136, 96));
    EXPECT_EQ(Entry(0)->picture.Width(), 118);
    EXPECT_EQ(Entry(0)->picture.Height(), 59);

    const QImage shot = m_list.viewport()->grab().toImage();
    // The cell above its caption: the picture's ink and nothing else.
    EXPECT_EQ(InkBounds(shot, QRect(13, 13, 128, 128 - 20)), QRect(18, 37, 118, 59));
    // The centre of the picture: 18 + 118 / 2 = 77 across and 37 + 59 / 2 = 66 down.
    EXPECT_LT(shot.pixelColor(77, 66).lightness(), 40) << "the filled label in the middle";
    EXPECT_EQ(shot.pixelColor(300, 300), QColor(Qt::white));
    // The caption below it, from 10 pixels into the cell.
    const QRect caption = InkBounds(shot, QRect(13, 141 - 20, 128, 20));
    EXPECT_FALSE(caption.isEmpty());
    EXPECT_GE(caption.left(), 23);
}

TEST_F(ThumbListTest, PicturesAreFittedByWidthOrByHeight)
{
    // A 128 x 128 cell leaves an inner box of 118 x 98 from (5, 5), and the picture is centred
    // along the side it does not fill. For 100 x 200 the height of 98 gives a width of 49; the 69
    // left over put 34 pixels before it, so it starts at 39.
    const struct {
        int width, height;
        CRect expected;
    } cases[] = {
        { 200, 100, CRect(5, 24, 123, 83) }, // 118 x 59
        { 100, 200, CRect(39, 5, 88, 103) }, // 49 x 98
        { 118, 98, CRect(5, 5, 123, 103) }, // the inner box exactly
        { 10, 10, CRect(15, 5, 113, 103) }, // a small picture grows to 98 x 98
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitThumbnail(CRect(0, 0, 128, 128), c.width, c.height), c.expected) << c.width << "x" << c.height;
    // A picture without width has no proportions to keep; the result is an empty rectangle.
    EXPECT_EQ(FitThumbnail(CRect(0, 0, 128, 128), 0, 10), CRect());
}

TEST_F(ThumbListTest, LongCaptionsAreCutWithDots)
{
    const int limit = m_list.CaptionLimit();
    // The limit counts characters, measured by the width of a capital B. If that were 9 pixels,
    // 128 / 9 would allow 14, and a longer name would keep 11 characters plus the three dots.
    EXPECT_EQ(limit, 128 / QFontMetrics(CThumbList::CaptionFont()).horizontalAdvance(QLatin1Char('B')));
    // Cutting keeps limit - 3 characters, so anything smaller would leave nothing of the name.
    ASSERT_GT(limit, 3);
    const QString whole = QString(limit, QLatin1Char('a'));
    const QString longer = whole + QStringLiteral("z.labz");
    EXPECT_EQ(CThumbList::ShortenCaption(whole, limit), whole);
    EXPECT_EQ(CThumbList::ShortenCaption(longer, limit), longer.left(limit - 3) + QStringLiteral("..."));
    EXPECT_EQ(CThumbList::CaptionFont().pixelSize(), 12);
    EXPECT_TRUE(CThumbList::CaptionFont().bold());
}

TEST_F(ThumbListTest, AClickOnACellChoosesItsLabelAndOneOutsideChangesNothing)
{
    BareLabel(QStringLiteral("one.labz"));
    const QString two = BareLabel(QStringLiteral("two.labz"));
    FillAndShow();
    int chosen = 0;
    QObject::connect(&m_list, &CThumbList::LabelChosen, [&] { ++chosen; });
    // The first point lies in the margin before the first cell, the second to the right of the
    // last one, which spans 154 to 282.
    PressThumb(m_list.viewport(), QPoint(5, 5));
    PressThumb(m_list.viewport(), QPoint(300, 20));
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(m_list.GetSelectedPath().isEmpty());
    EXPECT_EQ(m_list.GetSelectedIndex(), -1);
    EXPECT_TRUE(g_LastTemplatePath.isEmpty());

    EXPECT_EQ(m_list.HitTest(QPoint(160, 20)), 1);
    ASSERT_NE(m_list.ToolTip(), nullptr);
    // No mouse move has been sent yet, so it is HitTest itself that gives the tip its text.
    EXPECT_EQ(m_list.ToolTip()->text(), QStringLiteral("two.labz"));
    EXPECT_EQ(m_list.ToolTip()->maximumWidth(), 400);
    EXPECT_TRUE(m_list.ToolTipActive());

    QMouseEvent move(QEvent::MouseMove, QPointF(160, 20), m_list.viewport()->mapToGlobal(QPointF(160, 20)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_list.viewport(), &move);
    EXPECT_EQ(m_list.viewport()->cursor().shape(), Qt::PointingHandCursor);

    PressThumb(m_list.viewport(), QPoint(160, 20));
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(m_list.GetSelectedPath(), two);
    EXPECT_EQ(m_list.GetSelectedIndex(), 1);
    // The folder is remembered with a slash at its end, not the path of the chosen file.
    EXPECT_EQ(g_LastTemplatePath, m_dir.path() + QLatin1Char('/'));
}

TEST_F(ThumbListTest, AnUnchangedFolderKeepsItsPictures)
{
    Label(QStringLiteral("a.labz"));
    Label(QStringLiteral("b.labz"));
    FillAndShow();
    const tagTHUMBNAIL* first = Entry(0);
    ASSERT_TRUE(first->picture.IsAllocated());
    // The key of an image changes when its pixels are replaced or altered, so an equal key later
    // proves that the very same picture was kept.
    const qint64 key = first->picture.Image().cacheKey();

    EXPECT_FALSE(FillThumbnailArray(g_ThumbnailArray, m_dir.path(), 128, 128));
    m_list.Show();
    EXPECT_EQ(m_list.ReadingCount(), 0);
    EXPECT_EQ(Entry(0), first);
    EXPECT_EQ(Entry(0)->picture.Image().cacheKey(), key) << "neither read nor resized again";
}

TEST_F(ThumbListTest, ChangedFoldersAndCellSizesGiveTheNewState)
{
    const QString a = Label(QStringLiteral("a.labz"));
    const QString b = Label(QStringLiteral("b.labz"));
    FillAndShow();
    // Moves label and picture a minute back, both to the same time, so the picture still counts as
    // current and saving again below gives clearly newer times.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    SetThumbWriteTime(a, before);
    SetThumbWriteTime(LabelThumbnailPath(a), before);
    FillAndShow();
    ASSERT_EQ(Entry(0)->picture.Width(), 118);

    // Re-saved as a tall label: the same entry, its picture read again.
    Label(QStringLiteral("a.labz"), 500, 1000);
    // False here means that the set of labels is the same. The changed picture is noticed
    // afterwards, by Show.
    EXPECT_FALSE(FillThumbnailArray(g_ThumbnailArray, m_dir.path(), 128, 128));
    m_list.Show();
    WaitForPictures();
    EXPECT_EQ(Entry(0)->picture.Height(), 98);
    EXPECT_EQ(Entry(0)->picture.Width(), 49);

    // Renamed: a click must find the label where it now is.
    ASSERT_TRUE(QFile::rename(b, Path("c.labz")));
    // The number of labels is still two, so the change can be seen only by comparing the paths.
    EXPECT_TRUE(FillThumbnailArray(g_ThumbnailArray, m_dir.path(), 128, 128));
    EXPECT_EQ(g_ThumbnailArray.Paths(), (QStringList { a, Path("c.labz") }));

    Label(QStringLiteral("d.labz"));
    EXPECT_TRUE(FillThumbnailArray(g_ThumbnailArray, m_dir.path(), 128, 128));
    EXPECT_EQ(g_ThumbnailArray.GetSize(), 3);
    QFile::remove(a);
    EXPECT_TRUE(FillThumbnailArray(g_ThumbnailArray, m_dir.path(), 128, 128));
    EXPECT_EQ(g_ThumbnailArray.GetSize(), 2);

    // Another cell size: rebuilt, and the pictures fit the new cells.
    g_cxThumb = 200;
    m_list.Fill(m_dir.path());
    EXPECT_EQ(g_ThumbnailArray.m_cellWidth, 200);
    m_list.Show();
    WaitForPictures();
    // After a.labz is removed, c.labz comes first and d.labz is entry 1. Its cell leaves 190 x 98
    // for the picture, and a 2 to 1 label fills 190 x 95 of that.
    EXPECT_EQ(Entry(1)->cell.Width(), 200);
    EXPECT_EQ(Entry(1)->path, Path("d.labz"));
    EXPECT_EQ(Entry(1)->picture.Width(), 190);
    EXPECT_EQ(Entry(1)->picture.Height(), 95);

    // Another folder.
    QTemporaryDir other;
    EXPECT_TRUE(FillThumbnailArray(g_ThumbnailArray, other.path(), 200, 128));
    EXPECT_EQ(g_ThumbnailArray.GetSize(), 0);
    EXPECT_EQ(g_ThumbnailArray.m_folder, other.path());
}

TEST_F(ThumbListTest, APictureOlderThanItsLabelShowsTheCaptionOnly)
{
    const QString path = Label(QStringLiteral("old.labz"));
    SetThumbWriteTime(LabelThumbnailPath(path), QDateTime::currentDateTime().addSecs(-600));
    FillAndShow();
    EXPECT_FALSE(Entry(0)->picture.IsAllocated());
    EXPECT_TRUE(Entry(0)->pictureRect.IsRectEmpty());
    const QImage shot = m_list.viewport()->grab().toImage();
    // Neither an outdated picture nor anything in its place may be drawn; the caption still is.
    EXPECT_TRUE(InkBounds(shot, QRect(13, 13, 128, 128 - 20)).isEmpty());
    EXPECT_FALSE(InkBounds(shot, QRect(13, 141 - 20, 128, 20)).isEmpty());

    // Saved again: painting finds the new picture.
    SetThumbWriteTime(LabelThumbnailPath(path), QDateTime::currentDateTime().addSecs(5));
    // Grabbing paints the viewport, and that alone must start the read: neither Fill nor Show is
    // called again.
    m_list.viewport()->grab();
    WaitForPictures();
    EXPECT_TRUE(Entry(0)->picture.IsAllocated());
    EXPECT_EQ(Entry(0)->pictureRect, CRect(18, 37, 136, 96));
}

TEST_F(ThumbListTest, ShortExcessesScrollAndKeysScrollUpAndDown)
{
    for (int i = 1; i <= 8; ++i)
        BareLabel(QStringLiteral("label%1.labz").arg(i));
    const int extent = m_list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_list);
    // Two rows: content 154 + 128 + 13 + extent high; 20 pixels more than the client.
    const int content = 154 + 128 + 13 + extent;
    // Wide enough for the vertical bar to leave four columns without a horizontal one.
    m_list.resize(670 + 2 * m_list.frameWidth(), content - 20 + 2 * m_list.frameWidth());
    FillAndShow();
    ASSERT_EQ(m_list.viewport()->height(), content - 20);
    QScrollBar* bar = m_list.verticalScrollBar();
    // The bars are shown or hidden once the events are through.
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(m_list.horizontalScrollBar()->isVisible());
    EXPECT_EQ(bar->maximum(), 20);

    // A line is one pixel, and the origin is the bar's value negated. The page after it moves 4
    // further, from 1 to 5.
    m_list.Scroll(Qt::Vertical, CThumbList::LineDown);
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(m_list.Origin(), QPoint(0, -1));
    m_list.Scroll(Qt::Vertical, CThumbList::PageDown);
    EXPECT_EQ(bar->value(), 5);
    ThumbKey(&m_list, Qt::Key_End);
    EXPECT_EQ(m_list.Origin(), QPoint(0, -20));
    ThumbKey(&m_list, Qt::Key_Down);
    EXPECT_EQ(bar->value(), 20);
    // Left moves up by a line, just as Down moves down, although the key names a horizontal
    // direction.
    ThumbKey(&m_list, Qt::Key_Left);
    EXPECT_EQ(bar->value(), 19);
    ThumbKey(&m_list, Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    // Dragging the thumb changes nothing yet; the list moves when the final position is reported.
    m_list.Scroll(Qt::Vertical, CThumbList::ThumbTrack, 10);
    EXPECT_EQ(bar->value(), 0);
    m_list.Scroll(Qt::Vertical, CThumbList::ThumbPosition, 10);
    EXPECT_EQ(bar->value(), 10);
    // A scrolled grid is hit where it shows.
    EXPECT_EQ(m_list.HitTest(QPoint(20, 154 - 10 + 1)), 4);
}

TEST_F(ThumbListTest, TheGridShowsWhileItsPicturesAreReadAndDrawsThemAsTheyCome)
{
    const QString a = Label(QStringLiteral("a.labz"));
    const QString b = Label(QStringLiteral("b.labz"));
    const auto gate = ReadGate::Shut();
    // The reader has to be replaced before Show, which is what starts the reads.
    m_list.Loader().SetReader(ReadGate::Reader(gate));
    QSignalSpy done(&m_list, &CThumbList::PicturesRead);
    m_list.Fill(m_dir.path());
    m_list.Show();
    // Back with a read held under way: the cells are laid out with their
    // captions, and shown as cells without a picture are.
    ASSERT_TRUE(gate->WaitForEntered(1));
    // Counts both pictures asked for, though the gate has been waited on for just one of them.
    EXPECT_EQ(m_list.ReadingCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(Entry(i)->reading) << i;
        EXPECT_FALSE(Entry(i)->picture.IsAllocated()) << i;
        EXPECT_TRUE(Entry(i)->pictureRect.IsRectEmpty()) << i;
    }
    QImage shot = m_list.viewport()->grab().toImage();
    EXPECT_TRUE(InkBounds(shot, QRect(13, 13, 128, 128 - 20)).isEmpty());
    EXPECT_FALSE(InkBounds(shot, QRect(13, 141 - 20, 128, 20)).isEmpty()) << "the caption";
    // Painting again asks for no picture being read.
    m_list.Show();
    m_list.viewport()->grab();

    gate->Release();
    WaitForPictures();
    // The signal comes once for the whole batch, not once per picture.
    EXPECT_EQ(done.count(), 1);
    // One read per label, in spite of the second Show and the repainting while the first request
    // was still open.
    EXPECT_EQ(gate->Entered(a), 1);
    EXPECT_EQ(gate->Entered(b), 1);
    EXPECT_EQ(Entry(1)->pictureRect, CRect(159, 37, 277, 96));
    EXPECT_EQ(Entry(1)->picture.Width(), 118);
    shot = m_list.viewport()->grab().toImage();
    EXPECT_EQ(InkBounds(shot, QRect(13, 13, 128, 128 - 20)), QRect(18, 37, 118, 59));
}

TEST_F(ThumbListTest, ALabelWithoutAPictureIsReadOnceUntilItsFilesChange)
{
    // A picture that is no PNG, one larger than any thumbnail, one older than
    // its label, and none at all.
    const QString garbage = BareLabel(QStringLiteral("a-garbage.labz"));
    WriteThumbBytes(LabelThumbnailPath(garbage), QByteArray(100, 'x'));
    const QString large = BareLabel(QStringLiteral("b-large.labz"));
    QImage(400, 10, QImage::Format_RGB32).save(LabelThumbnailPath(large), "PNG");
    const QString old = Label(QStringLiteral("c-old.labz"));
    SetThumbWriteTime(LabelThumbnailPath(old), QDateTime::currentDateTime().addSecs(-600));
    const QString bare = BareLabel(QStringLiteral("d-bare.labz"));
    const QStringList labels { garbage, large, old, bare };

    // An open gate holds nothing back and serves here just to count the reads.
    const auto gate = ReadGate::Open();
    m_list.Loader().SetReader(ReadGate::Reader(gate));
    FillAndShow();
    // Painting and Show would each ask for a missing picture again if the failure were not
    // remembered in the entry. Without that, a label lacking a thumbnail would be read at every
    // paint.
    for (int round = 0; round < 3; ++round) {
        m_list.viewport()->grab();
        m_list.Show();
        EXPECT_EQ(m_list.ReadingCount(), 0) << round;
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(gate->Entered(labels[i]), 1) << labels[i].toStdString();
        EXPECT_FALSE(Entry(i)->picture.IsAllocated()) << i;
        EXPECT_TRUE(Entry(i)->failed.has_value()) << i;
    }

    // Saved again, the label and its picture are new: the next paint reads it.
    Label(QStringLiteral("a-garbage.labz"));
    m_list.viewport()->grab();
    WaitForPictures();
    EXPECT_EQ(gate->Entered(garbage), 2);
    EXPECT_TRUE(Entry(0)->picture.IsAllocated());
    EXPECT_FALSE(Entry(0)->failed.has_value());
    // Saving one label again must not cause another read of those that still have no picture.
    for (int i = 1; i < labels.size(); ++i)
        EXPECT_EQ(gate->Entered(labels[i]), 1) << labels[i].toStdString();
}

TEST_F(ThumbListTest, AListEndedWhileAReadIsHeldWaitsForNoneAndItsPictureIsDropped)
{
    const QString a = Label(QStringLiteral("a.labz"));
    // Hidden, the fixture's list paints nothing, so reads nothing, meanwhile.
    m_list.hide();
    const auto gate = ReadGate::Shut();
    auto list = std::make_unique<CThumbList>();
    list->resize(600, 400);
    list->Loader().SetReader(ReadGate::Reader(gate));
    list->Fill(m_dir.path());
    list->Show();
    ASSERT_TRUE(gate->WaitForEntered(1));
    // Must return although a read is still held at the gate. Waiting for it would block for good,
    // since the gate is opened only further down.
    list.reset();
    // Gone while its read is still held at the gate.
    EXPECT_EQ(gate->Left(), 0);
    // The entries belong to the global array and outlive the list. A flag left set would make the
    // next list wait for a picture that nobody delivers.
    EXPECT_FALSE(Entry(0)->reading) << "free for the next list";

    ASSERT_TRUE(gate->ReleaseAndDrain());
    // Gives a late delivery its chance to arrive before the check that the picture was dropped.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Entry(0)->picture.IsAllocated()) << "nobody took the picture";
    // The next list reads it.
    m_list.show();
    // No Fill is needed: the array still holds the folder that the other list filled in. This
    // list's own loader then reads the picture.
    m_list.Show();
    WaitForPictures();
    EXPECT_TRUE(Entry(0)->picture.IsAllocated());
}
