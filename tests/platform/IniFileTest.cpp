#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "tests/common/TestSupport.h"

namespace {
QByteArray Load(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}

TEST(IniFile, EditsOnlyWhatItIsToldAndKeepsTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ini"));
    // LF line ends, blanks around keys and values, a comment, a blank line
    // before the next section and a last line without its end.
    Write(path, "; made by hand\n[One]\n  Key = \"quoted\" \nOther=1\n\n[Two]\nA=b");
    CIniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.GetString(QStringLiteral("one"), QStringLiteral("KEY")), QStringLiteral("quoted"));
    EXPECT_EQ(ini.GetRawString(QStringLiteral("ONE"), QStringLiteral("key")), QStringLiteral("\"quoted\""));
    EXPECT_EQ(ini.GetString(QStringLiteral("One"), QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_FALSE(ini.HasKey(QStringLiteral("Two"), QStringLiteral("Other")));

    ASSERT_TRUE(ini.SetString(QStringLiteral("ONE"), QStringLiteral("Key"), QString::fromLatin1("v\xe9")));
    ASSERT_TRUE(ini.SetString(QStringLiteral("One"), QStringLiteral("New"), QStringLiteral("2")));
    ASSERT_TRUE(ini.SetString(QStringLiteral("Three"), QStringLiteral("C"), QString(QChar(0x20AC))));
    ASSERT_TRUE(ini.Save(path));
    EXPECT_EQ(Load(path), QByteArray("; made by hand\r\n[One]\r\nKey=v\xe9\r\nOther=1\r\nNew=2\r\n\r\n[Two]\r\nA=b\r\n"
                                     "\r\n[Three]\r\nC=\x80\r\n"));
}

TEST(IniFile, RefusesWhatWouldNotReadBackAndReportsUnreadableFiles)
{
    CIniFile ini;
    for (const auto& [section, key, value] :
         {std::tuple{"S", "K", "a\r\nForged=1"}, std::tuple{"S", "K=", "v"}, std::tuple{"S]", "K", "v"},
          std::tuple{"S", "", "v"}, std::tuple{"S", ";K", "v"}}) {
        EXPECT_FALSE(ini.SetString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value)))
            << section << key;
    }
    EXPECT_FALSE(ini.SetString(QStringLiteral("S"), QStringLiteral("K"), QString(QChar(0x4E2D))));
    EXPECT_TRUE(ini.ToBytes().isEmpty());

    QTemporaryDir dir;
    EXPECT_TRUE(ini.Load(dir.filePath(QStringLiteral("missing.ini"))));
    QDir(dir.path()).mkdir(QStringLiteral("folder.ini"));
    QString error;
    EXPECT_FALSE(ini.Load(dir.filePath(QStringLiteral("folder.ini")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ini.Save(dir.filePath(QStringLiteral("folder.ini")), &error));
}
