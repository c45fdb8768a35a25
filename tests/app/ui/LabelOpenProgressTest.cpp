// A label whose pictures take long to read shows the "Reading label" window
// while it opens, and the window goes on painting: the window's thread
// handles its events while a picture is decoded beside it. Its Cancel ends
// the reads of the whole open at once, and the label opens with the pictures
// it did not read named in one message.
#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/ui/ProgressWindow.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/StringTable.h"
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
    // PNGs of 8000 x 8000 pixels of one bit, each of which takes its
    // decoding thread a second or more; each under a name of its own.
    QTemporaryDir dir;
    QImage bits(8000, 8000, QImage::Format_Mono);
    bits.fill(1);
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        files << dir.filePath(QStringLiteral("bits%1.png").arg(i));
        ASSERT_TRUE(bits.save(files.back(), "png"));
    }
    const QString label = dir.filePath(QStringLiteral("slow.labz"));
    ASSERT_TRUE(WritePictureLabel(label, files));

    // Looks for the open's window as the open goes on; once it has painted,
    // with its Cancel shown, presses Cancel.
    PaintCounter counter;
    QPointer<CProgressDlgWindow> window;
    QString title;
    bool cancelShown = false;
    bool pressed = false;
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
            pressed = true;
            cancel->click();
        }
    });
    look.start(20);

    MessageRecorder messages;
    CSignData document;
    ASSERT_TRUE(document.OnOpenDocument(label));
    look.stop();

    EXPECT_EQ(title, LoadResString(63030));
    EXPECT_GT(counter.paints, 0) << "the window painted while the label was read";
    EXPECT_TRUE(pressed) << "its Cancel was shown and pressed";
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63002 });
    int unread = 0;
    for (const auto& element : g_ElementList) {
        const auto* picture = DynamicDowncast<CImage>(element.get());
        ASSERT_NE(picture, nullptr);
        if (!picture->GetBitmap().IsAllocated()) {
            ++unread;
            EXPECT_TRUE(messages.Messages()[0].text.contains(picture->m_path)) << picture->m_path.toStdString();
        }
    }
    EXPECT_GE(unread, 4) << "the Cancel ended the read under way and every one after it";
}
