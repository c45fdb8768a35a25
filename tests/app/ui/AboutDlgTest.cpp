#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>

#include <gtest/gtest.h>

#include "app/core/Quorvane.h"
#include "app/ui/AboutDlg.h"
#include "platform/StringTable.h"

TEST(AboutDlg, VersionCopyrightAndTheOemText)
{
    QTemporaryDir dir;
    const QString oem = dir.filePath(QStringLiteral("OEM.ovk"));
    const struct {
        QByteArray file;
        QStringList lines; // none: 1460 hidden
    } cases[] = {
        { "[WebURL]=https://example.com\r\n", {} },
        { "[HelpAboutText]=Sold by Example Labels Ltd\r\nCall 0123 456\r\n",
            { "Sold by Example Labels Ltd", "Call 0123 456" } },
    };
    for (const auto& c : cases) {
        QFile file(oem);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
        file.close();
        theApp.ResetOemFields();
        theApp.ReadOemFile(oem);
        CAboutDlg dialog;
        EXPECT_EQ(dialog.objectName(), QStringLiteral("101"));
        EXPECT_EQ(dialog.VersionLabel()->objectName(), QStringLiteral("1065"));
        EXPECT_EQ(dialog.VersionLabel()->text(), LoadResString(63128) + QStringLiteral(" 6.02"));
        EXPECT_FALSE(LoadResString(63128).isEmpty());
        EXPECT_EQ(dialog.CopyrightLabel()->objectName(), QStringLiteral("1316"));
        EXPECT_EQ(dialog.CopyrightLabel()->text(), LoadResString(63127));
        EXPECT_FALSE(LoadResString(63127).isEmpty());
        QPlainTextEdit* text = dialog.OemText();
        EXPECT_EQ(text->objectName(), QStringLiteral("1460"));
        EXPECT_TRUE(text->isReadOnly());
        EXPECT_EQ(text->isHidden(), c.lines.isEmpty());
        if (!c.lines.isEmpty()) {
            QStringList lines;
            for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next())
                lines << b.text();
            EXPECT_EQ(lines, c.lines);
        }
    }
    theApp.ResetOemFields();
}
