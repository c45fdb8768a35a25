// A label whose picture takes long to read shows the "Reading label" window
// while it opens, and the window goes on painting: the window's thread
// handles its events while a picture is decoded beside it. Its Cancel ends
// the reads of the whole open at once, and the label opens with the pictures
// it did not read named in one message. The picture's read lasts until the
// test has seen what it looks for (HeldOpen.h), however fast the machine.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/ui/ProgressWindow.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/StringTable.h"
#include "tests/app/HeldOpen.h"
#include "tests/common/PictureLabel.h"
#include "tests/common/TestSupport.h"

namespace
{
// Counts the paint events a window gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// What the test saw of the program's windows, for a failure to show.
std::string WindowsSeen()
{
    QStringList seen;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            seen << QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()), widget->windowTitle());
    return (seen.isEmpty() ? QStringLiteral("no window") : seen.join(QStringLiteral(", "))).toStdString();
}

class LabelOpenProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        InstallProgressWindow();
    }
    void TearDown() override
    {
        SetProgressWindowFactory(nullptr);
        ResetLabelState();
    }
};
} // namespace

TEST_F(LabelOpenProgressTest, TheReadingLabelWindowPaintsWhileAPictureIsReadAndItsCancelEndsTheOpen)
{
    // Five pictures, each under a name of its own; the first one's read
    // waits at the gate until the test lets it go.
    QTemporaryDir dir;
    QImage bits(200, 200, QImage::Format_Mono);
    bits.fill(1);
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        files << dir.filePath(QStringLiteral("bits%1.png").arg(i));
        ASSERT_TRUE(bits.save(files.back(), "png"));
    }
    const QString label = dir.filePath(QStringLiteral("slow.labz"));
    ASSERT_TRUE(WritePictureLabel(label, files));
    HeldOpen held(dir.path(), QStringLiteral("bits0.png"));
    ASSERT_TRUE(held.Shut());

    // Looks for the open's window as the open goes on; once it has painted,
    // with its Cancel shown, presses Cancel.
    PaintCounter counter;
    QPointer<CProgressDlgWindow> window;
    QString title;
    bool cancelShown = false;
    bool pressed = false;
    bool heldWhileShown = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!window) {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<CProgressDlgWindow*>(widget); found && found->isVisible()) {
                    window = found;
                    title = found->windowTitle();
                    found->installEventFilter(&counter);
                    found->update();
                }
            return;
        }
        QPushButton* cancel = window->CancelButton();
        cancelShown = cancel && cancel->isVisible() && cancel->isEnabled();
        if (counter.paints > 0 && cancelShown && !pressed) {
            heldWhileShown = HeldOpen::WaitingHere() > 0;
            pressed = true;
            cancel->click();
        }
    });
    look.start(20);

    MessageRecorder messages;
    CSignData document;
    const bool opened = document.OnOpenDocument(label);
    look.stop();
    const std::string seen = WindowsSeen();
    // The read that waited goes on now, for nobody.
    held.LetGo();
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(opened);

    EXPECT_TRUE(held.Began()) << "the first picture's read never came to its file";
    EXPECT_EQ(title, LoadResString(63030)) << "windows at the end: " << seen;
    EXPECT_GT(counter.paints, 0) << "the window painted while the label was read";
    EXPECT_TRUE(pressed) << "its Cancel was shown (" << cancelShown << ") and pressed";
    EXPECT_TRUE(heldWhileShown) << "the window showed while the picture was read";
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63002 });
    // The read under way ended at the Cancel, and every one after it was
    // refused unread: none of the five was read, and all are named.
    int unread = 0;
    for (const auto& element : g_ElementList) {
        const auto* picture = DynamicDowncast<CImage>(element.get());
        ASSERT_NE(picture, nullptr);
        if (!picture->GetBitmap().IsAllocated()) {
            ++unread;
            EXPECT_TRUE(messages.Messages()[0].text.contains(picture->m_path)) << picture->m_path.toStdString();
        }
    }
    EXPECT_EQ(unread, 5);
}

// A picture that the reader program draws (a PostScript picture whose
// interpreter never ends) shows its name in the open's own window, not in a
// window of its own over it, and that window's Cancel ends the read and the
// open.
TEST_F(LabelOpenProgressTest, AReaderProgramsPictureIsWaitedForInTheOpensOwnWindow)
{
    QTemporaryDir dir;
    const QString endless = dir.filePath(QStringLiteral("endless.eps"));
    {
        QFile file(endless);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n{ } loop\n");
    }
    QImage bits(200, 200, QImage::Format_Mono);
    bits.fill(1);
    const QString after = dir.filePath(QStringLiteral("after.png"));
    ASSERT_TRUE(bits.save(after, "png"));
    const QString label = dir.filePath(QStringLiteral("drawn.labz"));
    ASSERT_TRUE(WritePictureLabel(label, { endless, after }));

    int mostWindows = 0;
    QString title;
    QString statusAtCancel;
    bool pressed = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        QList<CProgressDlgWindow*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<CProgressDlgWindow*>(widget); found && found->isVisible())
                shown << found;
        mostWindows = std::max(mostWindows, int(shown.size()));
        if (pressed || shown.size() != 1)
            return;
        QPushButton* cancel = shown[0]->CancelButton();
        // The reader's wait names its picture in the open's window.
        if (cancel && cancel->isVisible() && cancel->isEnabled()
            && shown[0]->StatusLabel()->text().contains(QLatin1String("endless.eps"))) {
            title = shown[0]->windowTitle();
            statusAtCancel = shown[0]->StatusLabel()->text();
            pressed = true;
            cancel->click();
        }
    });
    look.start(20);

    MessageRecorder messages;
    CSignData document;
    const bool opened = document.OnOpenDocument(label);
    look.stop();
    const std::string seen = WindowsSeen();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(pressed) << "the open's window never named the picture the reader drew; windows at the end: "
                         << seen;
    EXPECT_EQ(mostWindows, 1) << "a window of the reader's own showed beside the open's";
    EXPECT_EQ(title, LoadResString(63030));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63002 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(endless)) << messages.Messages()[0].text.toStdString();
}
