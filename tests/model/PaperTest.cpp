#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "design/core/GuideCtrl.h"
#include "model/MissingFile.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"
#include "printing/Printer.h"
#include "tests/common/TestSupport.h"

namespace
{
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class PaperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        QFile::remove(CPaper::StockFilePath());
        QFile::remove(CPaper::UserStockFilePath());
    }
    void TearDown() override
    {
        QFile::remove(CPaper::StockFilePath());
        QFile::remove(CPaper::UserStockFilePath());
        SetMissingFileSearch(nullptr);
        ResetLabelState();
    }
    tagPAPERINFO Info(const QString& name)
    {
        tagPAPERINFO info;
        EXPECT_TRUE(g_Paper.GetInfo(name, info)) << name.toStdString();
        return info;
    }
};

const QByteArray kHeader = "[header]\r\n";
}

TEST_F(PaperTest, StockFilesOfTwelveFourteenAndSixteenColumns)
{
    WriteFile(CPaper::StockFilePath(),
        kHeader
            + "Metric,50 x 25,0,15,0,500,1,0,250,0,30,0\r\n"
              "Metric,Short,0,15,0,500,1,0,250,0,30\r\n"
              // Found by fuzzing: an empty name stands for the current stock.
              "Metric,,0,15,0,500,1,0,250,0,30,0\r\n"
              "Metric,Shop,1,0,0,400,1,0,400,0,30,0\r\n"
              "Oddities, Blank name ,x,12abc, 7,600,2,620,300,1,40,5,\r\n");
    WriteFile(CPaper::UserStockFilePath(),
        kHeader
            + "Shop,62 x 29,0,20,0,620,1,0,290,0,30,0,,,1,50\r\n"
              "Shop,Shop,0,0,0,900,1,0,450,2,0,0,C:\\nowhere\\face.png,90\r\n");
    EXPECT_TRUE(g_Paper.LoadStockFiles());
    EXPECT_EQ(g_Paper.GetCount(), 4);
    tagPAPERINFO twelve = Info(QStringLiteral("50 x 25"));
    EXPECT_EQ(twelve.width, 500);
    EXPECT_EQ(twelve.height, 250);
    EXPECT_EQ(twelve.cornerRadius, 15);
    EXPECT_EQ(twelve.gapSize, 30);
    EXPECT_TRUE(twelve.backgroundImage.isEmpty());
    EXPECT_EQ(twelve.variableLength, 0);
    EXPECT_EQ(twelve.factory, 1);
    EXPECT_FALSE(g_Paper.GetInfo(QStringLiteral("Short"), twelve));

    tagPAPERINFO sixteen = Info(QStringLiteral("62 x 29"));
    EXPECT_EQ(sixteen.width, 620);
    EXPECT_EQ(sixteen.height, 290);
    EXPECT_EQ(sixteen.cornerRadius, 20);
    EXPECT_EQ(sixteen.variableLength, 1);
    EXPECT_EQ(sixteen.additionalFeed, 50);
    EXPECT_EQ(sixteen.factory, 0);

    // Texts stand as they are, numbers read as atoi reads them.
    tagPAPERINFO odd = Info(QStringLiteral(" Blank name "));
    EXPECT_EQ(odd.type, 0);
    EXPECT_EQ(odd.cornerRadius, 12);
    EXPECT_EQ(odd.leftMargin, 7);
    EXPECT_EQ(odd.gapOffset, 5);

    // The operator's stock replaced the factory stock of its name; its picture
    // was not found and, with nobody to locate it, is dropped.
    tagPAPERINFO shop = Info(QStringLiteral("Shop"));
    EXPECT_EQ(shop.width, 900);
    EXPECT_EQ(shop.factory, 0);
    EXPECT_TRUE(shop.backgroundImage.isEmpty());
    EXPECT_EQ(g_Paper.GetCategories(),
        QStringList({ QStringLiteral("Oddities"), QStringLiteral("Metric"), QStringLiteral("Shop") }));
}

TEST_F(PaperTest, UserStockIsWrittenExactlyAndDeletedWhenNoneIsLeft)
{
    QTemporaryDir pictures;
    const QString picture = pictures.path() + QStringLiteral("/face.png");
    WriteFile(picture, "png");
    tagPAPERINFO plain = CPaper::BuiltInStock();
    plain.factory = 0;
    plain.name = QStringLiteral("A plain");
    plain.backgroundOrientation = 90; // lost without a picture
    tagPAPERINFO feed = plain;
    feed.name = QStringLiteral("B feed");
    feed.variableLength = 5; // written as 1
    feed.additionalFeed = 50;
    tagPAPERINFO pictured = plain;
    pictured.name = QStringLiteral("C picture");
    pictured.backgroundImage = picture;
    pictured.variableLength = 1;
    pictured.additionalFeed = 20;
    tagPAPERINFO factory = CPaper::BuiltInStock();
    for (const tagPAPERINFO& s : { plain, feed, pictured, factory })
        ASSERT_TRUE(g_Paper.Add(s));

    EXPECT_TRUE(g_Paper.SaveUserStock());
    const QByteArray expected
        = "[Category,Name,Type,Corner Radius,Left Margin,Label Width,Columns,Horz Pitch,Label Height,Gap Type,"
          "Gap Size,Gap Offset{,Background Image,Background Orientation{,Variable Length,Additional Feed}}]\r\n"
          "Standard,A plain,0,0,0,1000,1,0,800,0,30,0\r\n"
          "Standard,B feed,0,0,0,1000,1,0,800,0,30,0,,,1,50\r\n"
          "Standard,C picture,0,0,0,1000,1,0,800,0,30,0,"
        + picture.toUtf8() + ",90,1,20\r\n";
    EXPECT_EQ(ReadFileBytes(CPaper::UserStockFilePath()), expected);

    // Read back, the three are the operator's again with the same values.
    g_Paper.RemoveAll();
    EXPECT_TRUE(g_Paper.LoadStockFiles());
    EXPECT_EQ(Info(QStringLiteral("B feed")).variableLength, 1);
    EXPECT_EQ(Info(QStringLiteral("C picture")).backgroundImage, picture);
    EXPECT_EQ(Info(QStringLiteral("A plain")).backgroundOrientation, 0);

    for (const QString& name : { plain.name, feed.name, pictured.name })
        g_Paper.Remove(name);
    EXPECT_FALSE(g_Paper.SaveUserStock());
    EXPECT_FALSE(QFile::exists(CPaper::UserStockFilePath()));
}

TEST_F(PaperTest, AStockListThatCannotBeWrittenIsReportedAndKept)
{
    tagPAPERINFO mine = CPaper::BuiltInStock();
    mine.name = QStringLiteral("Shop 62 x 29");
    mine.factory = 0;
    g_Paper.Add(mine);
    ASSERT_TRUE(g_Paper.SaveUserStock());
    const QByteArray before = ReadFileBytes(CPaper::UserStockFilePath());

    mine.name = QStringLiteral("Crates");
    g_Paper.Add(mine);
    MessageRecorder messages;
    {
        FullDisk full;
        EXPECT_FALSE(g_Paper.SaveUserStock());
    }
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.contains(QDir::toNativeSeparators(CPaper::UserStockFilePath())));
    EXPECT_EQ(ReadFileBytes(CPaper::UserStockFilePath()), before);
    EXPECT_EQ(QDir(CQuorvane::GetDataFolder(0)).entryList({ QStringLiteral("Stock2.ovk*") }, QDir::Files),
        QStringList { QStringLiteral("Stock2.ovk") });
}

TEST_F(PaperTest, ALabelNeverChangesTheOperatorsStocks)
{
    // A label whose stock "Shelf" is 900 wide and marked as one that comes
    // with the program.
    QTemporaryDir dir;
    const QString label = dir.filePath(QStringLiteral("shelf.labz"));
    tagPAPERINFO labels = CPaper::BuiltInStock();
    labels.category = QStringLiteral("Warehouse");
    labels.name = QStringLiteral("Shelf");
    labels.width = 900;
    g_Paper.Add(labels);
    g_Paper.Select(labels.name);
    CSignData doc;
    ASSERT_TRUE(doc.DoSave(label));
    const QByteArray labelBytes = ReadFileBytes(label);

    // The operator's own "Shelf", 600 wide, as the program wrote it at exit.
    g_Paper.RemoveAll();
    tagPAPERINFO mine = labels;
    mine.category = QStringLiteral("Mine");
    mine.width = 600;
    mine.factory = 0;
    g_Paper.Add(mine);
    ASSERT_TRUE(g_Paper.SaveUserStock());
    const QByteArray operators = ReadFileBytes(CPaper::UserStockFilePath());
    g_Paper.RemoveAll();
    g_Paper.LoadAndSelect(mine.name);

    // The label prints on its own stock and saves it as it came.
    ASSERT_TRUE(doc.OnOpenDocument(label));
    EXPECT_EQ(g_Paper.m_current, labels);
    EXPECT_EQ(Info(mine.name), mine);
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(ReadFileBytes(label), labelBytes);

    // Closed, and the program ends: the operator's list is as it was.
    doc.OnNewDocument();
    ASSERT_TRUE(g_Paper.SaveUserStock());
    EXPECT_EQ(ReadFileBytes(CPaper::UserStockFilePath()), operators);
    g_Paper.RemoveAll();
    g_Paper.LoadAndSelect(QString());
    EXPECT_EQ(Info(mine.name), mine);
}

TEST_F(PaperTest, ANameWithACarriageReturnKeepsItsStockAtExit)
{
    // Found by fuzzing: a carriage return inside a name (a file edited by
    // hand) stays inside its line, so the stock must be written back too.
    const QByteArray line = "Shop,Crates\rA,0,20,0,620,1,0,290,0,30,0\r\n";
    WriteFile(CPaper::UserStockFilePath(), kHeader + line);
    g_Paper.LoadAndSelect(QString());
    ASSERT_EQ(Info(QStringLiteral("Crates\rA")).width, 620);
    ASSERT_TRUE(g_Paper.SaveUserStock());
    EXPECT_TRUE(ReadFileBytes(CPaper::UserStockFilePath()).endsWith("\r\n" + line));
}

TEST_F(PaperTest, LoadAndSelectFallsBackToTheBuiltInStock)
{
    g_Paper.LoadAndSelect(QStringLiteral("102 x 74"));
    EXPECT_EQ(g_Paper.GetCount(), 1);
    EXPECT_EQ(g_Paper.m_current, CPaper::BuiltInStock());
    EXPECT_EQ(g_CanvasMargin, QSize(36, 36));
    EXPECT_EQ(g_CanvasShadow, QSize(18, 18));
}

TEST_F(PaperTest, SelectingTurnsTheLabelOnlyForAPicture)
{
    tagPAPERINFO turned = CPaper::BuiltInStock();
    turned.name = QStringLiteral("Turned");
    turned.backgroundImage = QStringLiteral("face.png");
    turned.backgroundOrientation = 270;
    tagPAPERINFO bare = CPaper::BuiltInStock();
    bare.name = QStringLiteral("Bare");
    bare.backgroundOrientation = 270;
    g_Paper.Add(turned);
    g_Paper.Add(bare);
    EXPECT_FALSE(g_Paper.Select(QStringLiteral("Nothing")));
    EXPECT_TRUE(g_Paper.Select(QStringLiteral("Turned")));
    EXPECT_EQ(g_Printer.GetOrientation(), 2);
    EXPECT_EQ(g_Paper.GetOrientedWidth(), 800);
    EXPECT_TRUE(g_Paper.Select(QStringLiteral("Bare")));
    EXPECT_EQ(g_Printer.GetOrientation(), 2);
}

TEST_F(PaperTest, WidthsAcrossTheMediaAndFormatting)
{
    tagPAPERINFO s = CPaper::BuiltInStock();
    s.width = 500;
    s.columns = 3;
    s.horizontalPitch = 520;
    s.leftMargin = 15;
    g_Paper.Add(s);
    g_Paper.Select(s.name);
    EXPECT_EQ(g_Paper.GetMediaWidth(), 1570);
    EXPECT_EQ(g_Paper.GetAcrossWidth(), 1540);
    const struct {
        QLocale locale;
        int unit;
        const char* width;
    } shown[] = {
        { QLocale::c(), 0, "50.0" },
        { QLocale::c(), 1, "1.97" },
        { QLocale(QLocale::German, QLocale::Germany), 0, "50,0" },
        { QLocale(QLocale::German, QLocale::Germany), 1, "1,97" },
    };
    for (const auto& c : shown) {
        const ScopedNumberLocale locale(c.locale);
        g_GuideCtrl.m_displayUnit = c.unit;
        EXPECT_EQ(g_Paper.FormatWidth(), QLatin1String(c.width)) << c.locale.name().toStdString();
    }
    g_GuideCtrl.m_displayUnit = 0;
}

TEST_F(PaperTest, LabelPartOfOlderFilesAndRelativePictures)
{
    QTemporaryDir first, second;
    WriteFile(first.path() + QStringLiteral("/face.png"), "png");
    WriteFile(second.path() + QStringLiteral("/face.png"), "png");
    tagPAPERINFO s = CPaper::BuiltInStock();
    s.name = QStringLiteral("Faced");
    s.backgroundImage = ToStoredPath(first.path() + QStringLiteral("/face.png"));
    s.variableLength = 1;
    s.additionalFeed = 30;
    g_Paper.Add(s);
    g_Paper.Select(s.name);
    g_StoreRelativePaths = 1;
    g_LabelFolder = ToStoredPath(first.path()) + QLatin1Char('\\');
    CArchive out;
    g_Paper.Serialize(out);
    CArchive peek(out.Buffer());
    peek.ReadString();
    peek.ReadString();
    for (int i = 0; i < 10; ++i)
        peek.ReadInt32();
    EXPECT_EQ(peek.ReadString(), QStringLiteral("..\\face.png"));

    // Read in the other folder, the picture is the one beside that label.
    g_Paper.RemoveAll();
    g_LabelFolder = ToStoredPath(second.path()) + QLatin1Char('\\');
    CArchive in(out.Buffer());
    g_Paper.Serialize(in);
    EXPECT_EQ(g_Paper.m_current.backgroundImage, g_LabelFolder + QStringLiteral("face.png"));
    EXPECT_EQ(g_Paper.m_current.additionalFeed, 30);

    // Version 150 has no variable length and additional feed.
    QByteArray old = out.Buffer();
    old.chop(8);
    g_FileVersion = 150;
    CArchive oldIn(old);
    g_Paper.Serialize(oldIn);
    EXPECT_EQ(g_Paper.m_current.variableLength, 0);
    EXPECT_EQ(g_Paper.m_current.additionalFeed, 0);
    EXPECT_EQ(oldIn.BytesLeft(), 0);
}

TEST_F(PaperTest, ALocatedPictureRaisesTheLoadState)
{
    QTemporaryDir folder;
    const QString found = ToStoredPath(folder.path() + QStringLiteral("/found.png"));
    WriteFile(MapStoredPath(found), "png");
    // Giving up a stock's background would leave the picture out, not the label.
    std::vector<GivingUp> said;
    SetMissingFileSearch([&](const QString&, GivingUp givingUp) {
        said.push_back(givingUp);
        return found;
    });
    tagPAPERINFO s = CPaper::BuiltInStock();
    s.backgroundImage = QStringLiteral("C:\\gone\\face.png");
    g_Paper.Add(s);
    g_Paper.Select(s.name);
    CArchive out;
    g_Paper.Serialize(out);
    g_LoadState.Reset();
    CArchive in(out.Buffer());
    g_Paper.Serialize(in);
    EXPECT_EQ(g_Paper.m_current.backgroundImage, found);
    EXPECT_EQ(said, std::vector<GivingUp> { GivingUp::kGoesOnWithout });
    EXPECT_EQ(int(g_LoadState), 3);
}

TEST_F(PaperTest, TheShippedStockListIsInstalledAndRead)
{
    ASSERT_TRUE(CQuorvane::InstallDataFiles());
    g_Paper.LoadAndSelect(QStringLiteral("102 x 74"));
    EXPECT_GT(g_Paper.GetCount(), 20);
    EXPECT_EQ(g_Paper.m_current.name, QStringLiteral("102 x 74"));
    EXPECT_EQ(g_Paper.m_current.factory, 1);
    const tagPAPERINFO inches = Info(QStringLiteral("4\" x 3\""));
    EXPECT_EQ(inches.width, 1016);
    EXPECT_EQ(inches.height, 762);
    EXPECT_EQ(Info(QStringLiteral("100 x 80")).height, 800);
    EXPECT_EQ(Info(QStringLiteral("40 mm round")).type, 1);
    EXPECT_EQ(Info(QStringLiteral("2 x 50 x 25")).columns, 2);
    // Factory stocks never reach the operator's file.
    EXPECT_FALSE(g_Paper.SaveUserStock());
}
