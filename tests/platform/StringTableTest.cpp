#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <gtest/gtest.h>

// Each area keeps its texts in a file of its own; a number given twice would
// silently show whichever file the loader read last.
TEST(StringTableTest, EveryNumberHasOneText)
{
    const QDir dir(QDir::cleanPath(QStringLiteral(QUORVANE_TEST_DATA "/../../resources/strings")));
    const QStringList files = dir.entryList({QStringLiteral("*.txt")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    QMap<int, QString> seen;
    const QRegularExpression row(QStringLiteral("^(-?\\d+)\\t"));
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        int lineNo = 0;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            ++lineNo;
            const auto m = row.match(QString::fromUtf8(raw));
            if (!m.hasMatch())
                continue;
            const int id = m.captured(1).toInt();
            const QString here = name + QLatin1Char(':') + QString::number(lineNo);
            EXPECT_FALSE(seen.contains(id))
                << id << " at " << here.toStdString() << " and " << seen.value(id).toStdString();
            seen.insert(id, here);
        }
    }
}
