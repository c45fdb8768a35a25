#include "app/ui/LabelSelect.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/ThumbListLoader.h"
#include "platform/ThumbnailReader.h"
#include "tests/common/ReadGate.h"
#include "tests/common/TestSupport.h"

namespace
{
// Answers the file dialog that opens next: picks the filter (1-based, 0 to
// keep it) and the name, then presses its OK.
void AnswerFileDialog(const QString& name, int filter = 0)
{
    QTimer::singleShot(0, [name, filter] {
        auto* dialog = qobject_cast<CLabelSelect*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (filter > 0)
            dialog->selectNameFilter(dialog->nameFilters().at(filter - 1));
        dialog->selectFile(name);
        static_cast<QDialog*>(dialog)->accept();
    });
}

class LabelSelectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        g_SaveOldFormat = false;
        g_LastTemplatePath = m_last.path() + QLatin1Char('/');
        tagPAPERINFO stock = CPaper::BuiltInStock();
        stock.width = 600;
        stock.height = 300;
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
    }
    void TearDown() override
    {
        SetLabelSaveDialog(nullptr);
        g_SaveOldFormat = false;
        g_LastTemplatePath.clear();
        ResetLabelState();
    }
    QString Path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString SavedLabel(const QString& name)
    {
        CSignData doc;
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetRect(nullptr, CRect(0, 0, 600, 300));
        box->SetFill(true);
        EXPECT_TRUE(doc.DoSave(Path(name)));
        // The preview shows the thumbnail, which the save finishes on its own thread.
        CSignData::WaitForThumbnails();
        return Path(name);
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_last;
};
}

TEST_F(LabelSelectTest, StartsInTheGivenFilesFolderOnlyWhenItExists)
{
    const QString label = SavedLabel(QStringLiteral("crate.labz"));
    {
        CLabelSelect dialog(nullptr, true, label);
        EXPECT_EQ(QDir(dialog.directory()).absolutePath(), m_dir.path());
    }
    {
        CLabelSelect dialog(nullptr, false, Path("missing.labz"));
        EXPECT_EQ(QDir(dialog.directory()).absolutePath(), m_last.path());
    }
    CLabelSelect dialog(nullptr, true);
    EXPECT_EQ(QDir(dialog.directory()).absolutePath(), m_last.path());
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("labz"));
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    // The padded descriptions come out with their patterns read.
    EXPECT_EQ(dialog.nameFilters(),
        (QStringList { "Quorvane for ZPL Files (*.labz)", "Quorvane Files (*.lab)", "Quorvane v4.1x Files (*.lab)",
            "All Files (*.*)" }));
    EXPECT_EQ(CLabelSelect(nullptr, true, QString(), true).fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(CLabelSelect(nullptr, false).fileMode(), QFileDialog::AnyFile);
}

TEST_F(LabelSelectTest, ThePreviewShowsTheLabelsThumbnailFittedAndCentred)
{
    const QString label = SavedLabel(QStringLiteral("crate.labz"));
    CLabelSelect dialog(nullptr, true);
    dialog.resize(900, 500);
    dialog.show();
    CLabelPreview* preview = dialog.Preview();
    ASSERT_EQ(preview->objectName(), QStringLiteral("1178"));
    EXPECT_EQ(preview->PreviewRect(), preview->rect().adjusted(10, 10, -10, -10));

    emit dialog.currentChanged(label);
    ASSERT_TRUE(ServeEventsUntil([preview] { return preview->HasPicture(); }));
    const QRect area = preview->PreviewRect();
    const QRect picture = preview->PictureRect();
    // A 2:1 label fills the area's width, centred down it.
    EXPECT_EQ(picture.width(), area.width());
    EXPECT_NEAR(picture.height(), area.width() / 2, 1);
    EXPECT_NEAR(picture.center().y(), area.center().y(), 1);
    const QImage shot = preview->grab().toImage();
    EXPECT_LT(shot.pixelColor(picture.center()).lightness(), 40);

    // A folder, a wildcard or a missing name shows nothing; so does a new folder.
    for (const QString& path : { m_dir.path(), Path("*.lab"), Path("gone.labz"), QString() }) {
        emit dialog.currentChanged(label);
        ASSERT_TRUE(ServeEventsUntil([preview] { return preview->HasPicture(); }));
        dialog.UpdatePreview(path);
        EXPECT_FALSE(preview->HasPicture()) << path.toStdString();
    }
    emit dialog.currentChanged(label);
    emit dialog.directoryEntered(m_last.path());
    EXPECT_FALSE(preview->HasPicture());
    // Nor does the picture that was on its way.
    ASSERT_TRUE(ServeEventsUntil([&dialog, label] { return !dialog.PreviewLoader().IsReading(label); }));
    EXPECT_FALSE(preview->HasPicture());

    // A thumbnail older than its label is not the label's picture.
    QFile thumb(LabelThumbnailPath(label));
    ASSERT_TRUE(thumb.open(QIODevice::ReadWrite));
    thumb.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime);
    thumb.close();
    dialog.UpdatePreview(label);
    ASSERT_TRUE(ServeEventsUntil([&dialog, label] { return !dialog.PreviewLoader().IsReading(label); }));
    EXPECT_FALSE(preview->HasPicture());
}

TEST_F(LabelSelectTest, ThePreviewIsReadBesideTheWindowAndAClosingDialogWaitsForNoRead)
{
    const QString label = SavedLabel(QStringLiteral("crate.labz"));
    const auto held = ReadGate::Shut();
    {
        CLabelSelect dialog(nullptr, true);
        dialog.PreviewLoader().SetReader(ReadGate::Reader(held));
        dialog.show();
        emit dialog.currentChanged(label);
        ASSERT_TRUE(held->WaitForEntered(1));
        EXPECT_FALSE(dialog.Preview()->HasPicture());
        // Away and back while it is held: the read under way shows it.
        emit dialog.currentChanged(m_dir.path());
        emit dialog.currentChanged(label);
        held->Release();
        ASSERT_TRUE(ServeEventsUntil([&dialog] { return dialog.Preview()->HasPicture(); }));
        EXPECT_EQ(held->Entered(label), 1);
    }

    const auto gate = ReadGate::Shut();
    {
        CLabelSelect dialog(nullptr, true);
        dialog.PreviewLoader().SetReader(ReadGate::Reader(gate));
        QTimer::singleShot(0, &dialog, [&dialog, gate, label] {
            emit dialog.currentChanged(label);
            EXPECT_TRUE(gate->WaitForEntered(1));
            dialog.reject();
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Closed and gone with its read still held.
    EXPECT_EQ(gate->Left(), 0);
    EXPECT_TRUE(gate->ReleaseAndDrain());
}

TEST_F(LabelSelectTest, APreviewThatFoundNoPictureIsReadOnceUntilItsFilesChange)
{
    const QString label = SavedLabel(QStringLiteral("crate.labz"));
    const QString broken = Path("broken.labz");
    for (const auto& [path, bytes] :
        { std::pair { broken, QByteArray("label") }, std::pair { LabelThumbnailPath(broken), QByteArray(100, 'x') } }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const auto gate = ReadGate::Open();
    CLabelSelect dialog(nullptr, true);
    dialog.PreviewLoader().SetReader(ReadGate::Reader(gate));
    CLabelPreview* preview = dialog.Preview();
    const auto readOf = [&dialog](const QString& path) {
        return ServeEventsUntil([&dialog, path] { return !dialog.PreviewLoader().IsReading(path); });
    };
    emit dialog.currentChanged(broken);
    ASSERT_TRUE(readOf(broken));
    EXPECT_FALSE(preview->HasPicture());
    emit dialog.currentChanged(label);
    ASSERT_TRUE(ServeEventsUntil([preview] { return preview->HasPicture(); }));
    emit dialog.currentChanged(broken);
    EXPECT_FALSE(dialog.PreviewLoader().IsReading(broken)) << "not read again";
    EXPECT_FALSE(preview->HasPicture());
    EXPECT_EQ(gate->Entered(broken), 1);

    // A new picture beside it is read.
    QFile::remove(LabelThumbnailPath(broken));
    ASSERT_TRUE(QFile::copy(LabelThumbnailPath(label), LabelThumbnailPath(broken)));
    emit dialog.currentChanged(broken);
    ASSERT_TRUE(ServeEventsUntil([preview] { return preview->HasPicture(); }));
    EXPECT_EQ(gate->Entered(broken), 2);
}

TEST_F(LabelSelectTest, SaveModeTakesANewNameAndAsksBeforeReplacing)
{
    {
        CLabelSelect dialog(nullptr, false, Path("crate.labz"));
        AnswerFileDialog(Path("fresh"));
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetPathName(), Path("fresh.labz"));
        EXPECT_EQ(dialog.GetFileTitle(), QStringLiteral("fresh.labz"));
        EXPECT_EQ(dialog.GetFilterIndex(), 1);
    }
    const QString existing = SavedLabel(QStringLiteral("crate.labz"));
    for (int answer : { IDNO, IDYES }) {
        MessageRecorder messages;
        messages.Answer(answer);
        CLabelSelect dialog(nullptr, false, existing);
        AnswerFileDialog(existing);
        if (answer == IDNO) {
            // Still open after No: cancel it.
            QTimer::singleShot(50, [&dialog] { dialog.reject(); });
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        } else {
            EXPECT_EQ(dialog.DoModal(), IDOK);
            EXPECT_EQ(dialog.GetPathName(), existing);
        }
        ASSERT_EQ(messages.Ids(), std::vector<int> { 64825 });
        EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("crate.labz")));
    }
}

TEST_F(LabelSelectTest, TheOlderFormatFilterWritesTheOlderVersion)
{
    SetLabelSaveDialog(AskLabelSavePath);
    CSignData doc;
    g_ElementList.CreateElement(QStringLiteral("CBox"));
    AnswerFileDialog(Path("old"), 3);
    ASSERT_TRUE(doc.DoSave(QString()));
    EXPECT_TRUE(g_SaveOldFormat);
    EXPECT_EQ(doc.GetPathName(), Path("old.lab"));
    EXPECT_EQ(Hex(ReadFileBytes(Path("old.lab")).mid(4, 4)), "9f 01 00 00");
    EXPECT_EQ(g_LastTemplatePath, m_dir.path() + QLatin1Char('/'));

    g_SaveOldFormat = false;
    AnswerFileDialog(Path("new"), 1);
    ASSERT_TRUE(doc.DoSave(QString()));
    EXPECT_FALSE(g_SaveOldFormat);
    EXPECT_EQ(Hex(ReadFileBytes(Path("new.labz")).mid(4, 4)), "5a 02 00 00");

    // Cancelled: nothing written.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(doc.DoSave(QString()));
}
