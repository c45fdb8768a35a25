#include "platform/ThumbListLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ThumbListQueue.h"
#include "tests/common/ReadGate.h"

namespace
{
// A label file with a picture of that size beside it, as the designer writes it.
QString LabelWithPicture(const QTemporaryDir& dir, const QString& name, QSize size)
{
    const QString label = dir.filePath(name);
    QFile file(label);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("label");
    file.close();
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    EXPECT_TRUE(picture.save(LabelThumbnailPath(label), "PNG"));
    return label;
}

CRect WholeCell(const CRect& cell, QSize)
{
    return cell;
}
}

TEST(ThumbListQueue, TheCellsInViewGoFirstAndTheOthersKeepTheirOrder)
{
    CThumbListQueue queue;
    std::vector<tagTHUMBREAD> reads;
    for (int i = 0; i < 8; ++i)
        reads.push_back({ i, QString::number(i) });
    queue.Reset(reads);
    const auto take = [&queue](int n) {
        std::vector<int> taken;
        while (n-- > 0)
            if (const auto read = queue.Take())
                taken.push_back(read->index);
        return taken;
    };
    EXPECT_EQ(take(1), std::vector<int> { 0 });
    // Cells in the order they waited; cells taken already, unknown or negative
    // change nothing.
    queue.Prioritise({ 6, 3, 0, 42, -1 });
    EXPECT_EQ(take(3), (std::vector<int> { 3, 6, 1 }));
    // A cell read again at a new size joins at the back, unless it is in view.
    queue.Add({ 0, QStringLiteral("0") });
    EXPECT_EQ(queue.Count(), 5);
    queue.Prioritise({ 0 });
    EXPECT_EQ(take(10), (std::vector<int> { 0, 2, 4, 5, 7 }));
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Take());

    queue.Reset(reads);
    EXPECT_TRUE(queue.Contains(QStringLiteral("7")));
    EXPECT_FALSE(queue.Contains(QStringLiteral("8")));
    queue.Reset({});
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_FALSE(queue.Contains(QStringLiteral("7")));
}

TEST(ThumbListLoader, APictureComesFittedWithItsStampAndALabelWithoutOneSaysWhy)
{
    QTemporaryDir dir;
    const QString label = LabelWithPicture(dir, QStringLiteral("a.labz"), QSize(200, 100));
    const QString bare = dir.filePath(QStringLiteral("bare.labz"));
    QFile(bare).open(QIODevice::WriteOnly);
    std::vector<tagTHUMBPICTURE> came;
    CThumbListLoader loader([&came](tagTHUMBPICTURE&& read) { came.push_back(std::move(read)); }, WholeCell);
    loader.SetCellSize(QSize(50, 40));
    loader.Start({ { 0, label }, { 1, bare } }, {});
    ASSERT_TRUE(ServeEventsUntil([&came] { return came.size() == 2; }));
    std::sort(came.begin(), came.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    EXPECT_EQ(came[0].result, ThumbnailRead::Loaded);
    EXPECT_EQ(came[0].stamp, ReadThumbnailStamp(label));
    EXPECT_EQ(came[0].readSize, QSize(200, 100));
    EXPECT_EQ(came[0].picture.size(), QSize(50, 40)) << "fitted to its cell";
    EXPECT_EQ(came[0].generation, loader.Generation());
    EXPECT_EQ(came[1].result, ThumbnailRead::Missing);
    EXPECT_TRUE(came[1].picture.isNull());
    EXPECT_FALSE(loader.IsReading(label));

    // For no cell size, as stored.
    loader.SetCellSize(QSize());
    loader.Add({ 2, label });
    ASSERT_TRUE(ServeEventsUntil([&came] { return came.size() == 3; }));
    EXPECT_EQ(came[2].picture.size(), QSize(200, 100));
}

TEST(ThumbListLoader, AReadIsUnderWayUntilItsPictureIsHandedOver)
{
    QTemporaryDir dir;
    const QString a = LabelWithPicture(dir, QStringLiteral("a.labz"), QSize(20, 20));
    const QString b = LabelWithPicture(dir, QStringLiteral("b.labz"), QSize(20, 20));
    const auto gate = ReadGate::Shut();
    int came = 0;
    CThumbListLoader loader([&came](tagTHUMBPICTURE&&) { ++came; });
    loader.SetReader(ReadGate::Reader(gate));
    loader.Start({ { 0, a }, { 1, b } }, {});
    ASSERT_TRUE(gate->WaitForEntered(1));
    // Held at the gate or waiting behind it.
    EXPECT_TRUE(loader.IsReading(a));
    EXPECT_TRUE(loader.IsReading(b));
    EXPECT_FALSE(loader.IsReading(dir.filePath(QStringLiteral("c.labz"))));
    gate->Release();
    ASSERT_TRUE(ServeEventsUntil([&came] { return came == 2; }));
    EXPECT_FALSE(loader.IsReading(a));
    EXPECT_FALSE(loader.IsReading(b));
}

TEST(ThumbListLoader, ALoaderEndedWhileAReadIsHeldWaitsForItNotAndHandsNothingOver)
{
    QTemporaryDir dir;
    const QString a = LabelWithPicture(dir, QStringLiteral("a.labz"), QSize(20, 20));
    const QString b = LabelWithPicture(dir, QStringLiteral("b.labz"), QSize(20, 20));
    const auto gate = ReadGate::Shut();
    const auto came = std::make_shared<int>(0);
    auto loader = std::make_unique<CThumbListLoader>([came](tagTHUMBPICTURE&&) { ++*came; });
    loader->SetReader(ReadGate::Reader(gate));
    loader->Start({ { 0, a }, { 1, b } }, {});
    ASSERT_TRUE(gate->WaitForEntered(1));
    loader.reset();
    // Gone, its read still held.
    EXPECT_EQ(gate->Left(), 0);
    ASSERT_TRUE(gate->ReleaseAndDrain());
    QCoreApplication::processEvents();
    EXPECT_EQ(*came, 0);
}
