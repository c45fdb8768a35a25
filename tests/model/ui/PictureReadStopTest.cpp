// A picture's read stopped by the operator's Cancel is reported to no one;
// one stopped by the clock, or by the end of its processor time, says that it
// took too long, not that the picture cannot be loaded.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "model/Image.h"
#include "model/ui/ImageSelect.h"
#include "platform/PictureReader.h"
#include "platform/ProgressDialog.h"
#include "tests/common/TestSupport.h"

namespace
{
class PictureReadStopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        // A picture whose interpreter never ends.
        m_endless = m_dir.filePath(QStringLiteral("endless.eps"));
        QFile file(m_endless);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n{ } loop\n");
    }
    void TearDown() override
    {
        SetProgressWindowFactory(nullptr);
        SetPictureReadClockMs(-1);
        SetPictureReadProcessorMs(-1);
        ResetLabelState();
    }
    void CancelEachRead()
    {
        SetProgressWindowFactory([](QWidget*, const QString&) -> std::unique_ptr<CProgressWindow> {
            return std::make_unique<CTestProgressWindow>(true);
        });
    }

    QTemporaryDir m_dir;
    QString m_endless;
};
} // namespace

TEST_F(PictureReadStopTest, TheOperatorsCancelIsReportedToNoOne)
{
    CancelEachRead();
    MessageRecorder messages;
    CImage picture;
    EXPECT_FALSE(picture.LoadFromFile(nullptr, m_endless, 0, false));
    EXPECT_FALSE(picture.GetBitmap().IsAllocated());
    EXPECT_TRUE(messages.Empty());

    // The chooser stays open without a word.
    CImageSelect chooser;
    chooser.setDirectory(m_dir.path());
    chooser.show();
    chooser.selectFile(m_endless);
    chooser.accept();
    EXPECT_TRUE(messages.Empty());
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_FALSE(chooser.HasPreview());
}

// A read that stops on one of its bounds says which, in the picture element
// and in the chooser on OK (in place of its "cannot be loaded"). The
// interpreter uses up a second of processor time long before a minute's clock
// ends.
TEST_F(PictureReadStopTest, AReadStoppedByABoundSaysWhich)
{
    const struct {
        const char* bound;
        int clockMs;
        int processorMs;
        const char* said;
    } cases[] = {
        { "the clock", 2000, 10000, "longer than 2 seconds" },
        { "the processor time", 60000, 1000, "longer than 1 seconds" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        SetPictureReadClockMs(c.clockMs);
        SetPictureReadProcessorMs(c.processorMs);
        MessageRecorder messages;
        CImage picture;
        EXPECT_FALSE(picture.LoadFromFile(nullptr, m_endless, 0, false));
        ASSERT_EQ(messages.Ids(), std::vector<int> { 63006 });
        const QString text = messages.Messages()[0].text;
        EXPECT_TRUE(text.contains(m_endless)) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.said))) << text.toStdString();

        messages.Clear();
        CImageSelect chooser;
        chooser.setDirectory(m_dir.path());
        chooser.show();
        chooser.selectFile(m_endless);
        chooser.accept();
        EXPECT_EQ(messages.Ids(), std::vector<int> { 63006 });
        EXPECT_TRUE(chooser.isVisible());
    }
}
