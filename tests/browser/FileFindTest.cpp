#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "browser/FileFindDlg.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/common/TestSupport.h"

using namespace halvane;

namespace
{
class FileFindTest : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // top: a.lab, B.labz, notes.txt, sub/ (c.lab, deeper/ (d.LAB))
        MakeFile(QStringLiteral("top/a.lab"), QByteArray(1500, 'x'));
        MakeFile(QStringLiteral("top/B.labz"));
        MakeFile(QStringLiteral("top/notes.txt"));
        MakeFile(QStringLiteral("top/sub/c.lab"));
        MakeFile(QStringLiteral("top/sub/deeper/d.LAB"));
        m_top = Root() + QStringLiteral("/top");
    }
    // Runs a search the way the operator does.
    int Find(CFileFindDlg& dialog, const QString& folder, const QString& pattern, bool subFolders = true)
    {
        dialog.m_folder->setText(folder);
        dialog.m_pattern->setText(pattern);
        dialog.m_subFolders->setChecked(subFolders);
        dialog.m_findNow->click();
        return dialog.m_results->topLevelItemCount();
    }
    static std::vector<QString> Names(const CFileFindDlg& dialog)
    {
        std::vector<QString> names;
        for (int i = 0; i < dialog.m_results->topLevelItemCount(); ++i)
            names.push_back(dialog.m_results->topLevelItem(i)->text(0));
        return names;
    }
    QString m_top;
};

TEST_F(FileFindTest, OpensWithLabelPatternStartFolderAndSubFolders)
{
    CFileFindDlg dialog(m_top);
    EXPECT_EQ(dialog.m_pattern->text(), QStringLiteral("*.lab*"));
    EXPECT_EQ(dialog.m_folder->text(), m_top);
    EXPECT_TRUE(dialog.m_subFolders->isChecked());
    EXPECT_EQ(dialog.m_results->topLevelItemCount(), 0);
    EXPECT_TRUE(dialog.m_status->text().isEmpty());
    const QTreeWidgetItem* header = dialog.m_results->headerItem();
    EXPECT_EQ(header->text(0), QStringLiteral("Name"));
    EXPECT_EQ(header->text(1), QStringLiteral("Folder"));
    EXPECT_EQ(header->text(2), QStringLiteral("Size"));
    EXPECT_EQ(header->text(3), QStringLiteral("Modified"));
    const int widths[] = { 120, 220, 50, 90 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.m_results->columnWidth(i), widths[i]);
}

TEST_F(FileFindTest, FindsLabelsDepthFirstInNameOrderWithTheirColumns)
{
    CFileFindDlg dialog(m_top);
    EXPECT_EQ(Find(dialog, m_top, QStringLiteral("*.lab*")), 4);
    EXPECT_EQ(dialog.m_status->text(), QStringLiteral("4 Files Found"));
    EXPECT_EQ(Names(dialog), (std::vector<QString> { QStringLiteral("a.lab"), QStringLiteral("B.labz"),
                                 QStringLiteral("c.lab"), QStringLiteral("d.LAB") }));
    const QTreeWidgetItem* a = dialog.m_results->topLevelItem(0);
    EXPECT_EQ(a->text(1), m_top);
    EXPECT_EQ(a->text(2), QStringLiteral("2KB"));
    EXPECT_EQ(a->text(3).size(), 14); // dd/MM/yy HH:mm
    EXPECT_EQ(dialog.m_results->topLevelItem(3)->text(1), m_top + QStringLiteral("/sub/deeper"));

    // A trailing separator changes nothing; unticked, only that folder.
    EXPECT_EQ(Find(dialog, m_top + QStringLiteral("/"), QStringLiteral("*.lab*")), 4);
    EXPECT_EQ(dialog.m_results->topLevelItem(0)->text(1), m_top);
    EXPECT_EQ(Find(dialog, m_top, QStringLiteral("*.lab*"), false), 2);
    EXPECT_EQ(Find(dialog, m_top, QStringLiteral("c.lab")), 1);
    EXPECT_EQ(dialog.m_status->text(), QStringLiteral("1 Files Found"));
    EXPECT_EQ(Find(dialog, Root() + QStringLiteral("/missing"), QStringLiteral("*.*")), 0);
    EXPECT_EQ(dialog.m_status->text(), QStringLiteral("0 Files Found"));
}

TEST_F(FileFindTest, EmptyPatternCountsFoldersAndTheDotEntriesOfEveryFolder)
{
    CFileFindDlg dialog(m_top);
    // top: . .. a.lab B.labz notes.txt sub; sub: . .. c.lab deeper; deeper: . .. d.LAB
    EXPECT_EQ(Find(dialog, m_top, QString()), 13);
    EXPECT_EQ(dialog.m_status->text(), QStringLiteral("13 Files Found"));
    const std::vector<QString> names = Names(dialog);
    EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral(".")), 3);
    EXPECT_EQ(std::count(names.begin(), names.end(), QStringLiteral("..")), 3);
    EXPECT_EQ(Find(dialog, m_top, QString(), false), 6);
}

TEST_F(FileFindTest, LinkBackUpTheTreeEndsTheSearch)
{
    ASSERT_TRUE(QFile::link(m_top, m_top + QStringLiteral("/sub/loop")));
    ASSERT_TRUE(QFile::link(m_top + QStringLiteral("/sub"), m_top + QStringLiteral("/again")));
    CFileFindDlg dialog(m_top);
    EXPECT_EQ(Find(dialog, m_top, QStringLiteral("*.lab*")), 4);
    // The links themselves are entries and match as names do.
    EXPECT_EQ(Find(dialog, m_top, QStringLiteral("loop")), 1);
}

TEST_F(FileFindTest, SelectionSetsTheChosenPathAndDoubleClickEndsWithOk)
{
    CFileFindDlg dialog(m_top);
    Find(dialog, m_top, QStringLiteral("*.lab*"));
    QTreeWidgetItem* c = dialog.m_results->topLevelItem(2);
    c->setSelected(true);
    EXPECT_EQ(dialog.m_strChosenPath, m_top + QStringLiteral("/sub/c.lab"));
    // A new search keeps the choice until a new selection.
    Find(dialog, m_top, QStringLiteral("a.lab"));
    EXPECT_EQ(dialog.m_strChosenPath, m_top + QStringLiteral("/sub/c.lab"));
    emit dialog.m_results->itemDoubleClicked(dialog.m_results->topLevelItem(0), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    CFileFindDlg root(QStringLiteral("/"));
    root.m_cancel->click();
    EXPECT_EQ(root.result(), QDialog::Rejected);
    EXPECT_TRUE(root.m_strChosenPath.isEmpty());
}

TEST(WildcardTest, MatchesAsTheSearchReadsPatterns)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        { "README", "*.*", true },
        { ".", "*.*", true },
        { "a.LAB", "*.lab*", true },
        { "a.labz", "*.lab*", true },
        { "a.labz", "*.lab", false },
        { "a.lab.bak", "*.lab", false },
        { "abc", "abc.*", true },
        { "abc.txt", "ABC.*", true },
        { "x.lab", "?.lab", true },
        { "xy.lab", "?.lab", false },
        { "x", "", false },
        { "labels.2024", "*.2024", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesWildcard(QLatin1String(c.name), QLatin1String(c.pattern)), c.matches)
            << c.name << " " << c.pattern;
}
}
