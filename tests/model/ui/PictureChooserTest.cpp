#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>

#include "app/core/Quorvane.h"
#include "model/ui/BackgroundSelect.h"
#include "model/ui/ImageSelect.h"
#include "tests/common/TestSupport.h"

namespace
{
class PictureChooserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        g_LastImagePath.clear();
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, 5, qRgb(0, 0, 0));
        ASSERT_TRUE(QDir().mkpath(Path("pics")));
        // A file named as its own folder.
        ASSERT_TRUE(image.save(Path("pics/pics.png")));
        QFile text(Path("pics/notes.bmp"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
    }
    void TearDown() override
    {
        g_LastImagePath.clear();
        ResetLabelState();
    }
    QString Path(const char* name) const { return m_dir.path() + QLatin1Char('/') + QLatin1String(name); }

    QTemporaryDir m_dir;
};
}

TEST_F(PictureChooserTest, FiltersAsTheChoosersListThem)
{
    const QStringList filters = CPictureFileDialog::FileFilters();
    ASSERT_EQ(filters.size(), 19);
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral("All Graphics Files").leftJustified(44) + QStringLiteral(" (*.bmp *.wmf")));
    EXPECT_EQ(filters[10],
        QStringLiteral("Tagged Image File Format (*.tif;*.tiff)").leftJustified(44) + QStringLiteral(" (*.tif *.tiff)"));
    EXPECT_EQ(filters[18], QStringLiteral("ZSoft PCX Files (*.pcx;*.dcx)").leftJustified(44) + QStringLiteral(" (*.pcx *.dcx)"));
}

TEST_F(PictureChooserTest, PreviewFolderChangeAndOk)
{
    CImageSelect dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose a Picture"));
    EXPECT_TRUE(dialog.NoDitherButton()->isChecked());
    EXPECT_FALSE(dialog.MethodList()->isEnabled());
    EXPECT_EQ(dialog.MethodList()->count(), 8);
    dialog.setDirectory(Path("pics"));
    dialog.show();

    // A folder shows no preview; a picture does, fitted into the preview area.
    dialog.OnFileNameChange(Path("pics"));
    EXPECT_FALSE(dialog.HasPreview());
    dialog.OnFileNameChange(Path("pics/pics.png"));
    ASSERT_TRUE(dialog.HasPreview());
    dialog.OnFolderChange();
    EXPECT_FALSE(dialog.HasPreview());

    // A file that does not load keeps the chooser open with one message.
    MessageRecorder messages;
    dialog.selectFile(Path("pics/notes.bmp"));
    dialog.accept();
    EXPECT_EQ(messages.Ids(), std::vector<int>({ 63005 }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(g_LastImagePath.isEmpty());

    // Dithering chosen beside the list; OK with a good file keeps its folder.
    dialog.DitherButton()->click();
    dialog.MethodList()->setCurrentIndex(2);
    EXPECT_EQ(dialog.GetDitherMethod(), 3);
    dialog.selectFile(Path("pics/pics.png"));
    messages.Clear();
    dialog.accept();
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QFileInfo(dialog.GetPathName()).fileName(), QStringLiteral("pics.png"));
    EXPECT_EQ(QDir(g_LastImagePath).canonicalPath(), QDir(Path("pics")).canonicalPath());
    EXPECT_TRUE(g_LastImagePath.endsWith(QLatin1Char('/')));
}

TEST_F(PictureChooserTest, BackgroundPickerRefusesAFileThatDoesNotLoad)
{
    CBackgroundSelect dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose a Background Picture"));
    dialog.setDirectory(Path("pics"));
    dialog.show();
    MessageRecorder messages;
    dialog.selectFile(Path("pics/notes.bmp"));
    dialog.accept();
    EXPECT_EQ(messages.Ids(), std::vector<int>({ 63005 }));
    EXPECT_TRUE(dialog.isVisible());
    dialog.selectFile(Path("pics/pics.png"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.HasPreview());
}
