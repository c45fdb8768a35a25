#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTreeWidget>

#include <functional>

#include "browser/FileFindDlg.h"
#include "browser/FileView.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/common/TestSupport.h"

using namespace halvane;

namespace
{
class BrowseViewTest : public BrowserTest
{
protected:
    // A frame started at the given folder, its file view a list.
    std::unique_ptr<CMainFrame> FrameAt(const QString& lastTemplate)
    {
        Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), 2);
        g_strLastTemplate = lastTemplate;
        return std::make_unique<CMainFrame>(&m_app);
    }
    static QString Selected(const CMainFrame& frame) { return frame.Tree()->SelectedPath(); }

    CHalvane m_app;
};

TEST_F(BrowseViewTest, StartsAtTheCurrentFolderOrTheCurrentDirectory)
{
    const QString labels = MakeFolder(QStringLiteral("labels"));
    MakeFile(QStringLiteral("labels/b.lab"));
    MakeFile(QStringLiteral("labels/A.LABZ"));
    MakeFile(QStringLiteral("labels/notes.txt"));
    auto frame = FrameAt(labels);
    EXPECT_EQ(Selected(*frame), Root() + QStringLiteral("/labels"));
    EXPECT_EQ(frame->StatusPane(110)->text(), Selected(*frame));
    // The file view shows the labels of the selected folder.
    ASSERT_EQ(frame->FileView()->ItemCount(), 2);
    EXPECT_EQ(frame->FileView()->ItemText(0, 0), QStringLiteral("A.LABZ"));
    EXPECT_EQ(frame->FileView()->ItemText(1, 0), QStringLiteral("b.lab"));

    const QString current = QDir::currentPath();
    const QString here = MakeFolder(QStringLiteral("here"));
    ASSERT_TRUE(QDir::setCurrent(here));
    auto second = FrameAt(QString());
    QDir::setCurrent(current);
    EXPECT_EQ(Selected(*second), Root() + QStringLiteral("/here"));
}

TEST_F(BrowseViewTest, FolderThatIsGoneStopsWithNothingSelected)
{
    MakeFolder(QStringLiteral("kept"));
    auto frame = FrameAt(Root() + QStringLiteral("/kept/gone/deeper"));
    EXPECT_EQ(frame->Tree()->currentItem(), nullptr);
    EXPECT_TRUE(frame->StatusPane(110)->text().isEmpty());
    // A later walk that fails leaves the selection where it was.
    frame->Tree()->NavigateTo(Root() + QStringLiteral("/kept"));
    frame->Tree()->NavigateTo(Root() + QStringLiteral("/nothing"));
    EXPECT_EQ(Selected(*frame), Root() + QStringLiteral("/kept"));
}

TEST_F(BrowseViewTest, NavigatesThroughFolderNamesWithDotsAndCase)
{
    MakeFolder(QStringLiteral("labels.2024/march"));
    MakeFolder(QStringLiteral("Stock"));
    MakeFolder(QStringLiteral("stock"));
    MakeFolder(QStringLiteral("Only"));
    MakeFolder(QStringLiteral(".hidden/inside"));
    MakeFolder(QStringLiteral(".other"));
    auto frame = FrameAt(Root());
    struct Case {
        const char* typed;
        const char* selected; // nullptr: the walk stops
    };
    const Case cases[] = {
        { "/labels.2024/march", "/labels.2024/march" },
        { "/labels.2024/", "/labels.2024" },
        { "/stock", "/stock" },
        { "/Stock", "/Stock" },
        { "/ONLY", "/Only" },
        // A hidden folder shows when a path leads through it.
        { "/.hidden/inside", "/.hidden/inside" },
    };
    for (const Case& c : cases) {
        frame->Tree()->NavigateTo(Root());
        frame->Tree()->NavigateTo(Root() + QLatin1String(c.typed));
        EXPECT_EQ(Selected(*frame), Root() + QLatin1String(c.selected ? c.selected : "")) << c.typed;
    }
    // Other hidden folders are not in the tree, also once it is read again.
    frame->Tree()->NavigateTo(Root());
    frame->Tree()->Refresh();
    QTreeWidgetItem* root = frame->Tree()->currentItem();
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < root->childCount(); ++i)
        EXPECT_TRUE(!root->child(i)->text(0).startsWith(QLatin1Char('.'))
            || root->child(i)->text(0) == QLatin1String(".hidden"));
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral(".hidden"));
    // Names sort ignoring case.
    std::vector<QString> names;
    for (int i = 0; i < root->childCount(); ++i)
        names.push_back(root->child(i)->text(0).toLower());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST_F(BrowseViewTest, LabelPathSelectsItsFolderAndTheFile)
{
    MakeFile(QStringLiteral("shop/one.lab"));
    MakeFile(QStringLiteral("shop/Two.lab"));
    auto frame = FrameAt(Root());
    frame->Tree()->NavigateTo(Root() + QStringLiteral("/shop/two.LAB"));
    EXPECT_EQ(Selected(*frame), Root() + QStringLiteral("/shop"));
    ASSERT_GE(frame->FileView()->CurrentRow(), 0);
    EXPECT_EQ(frame->FileView()->ItemText(frame->FileView()->CurrentRow(), 0), QStringLiteral("Two.lab"));

    // A missing file stops the walk.
    frame->Tree()->NavigateTo(Root());
    frame->Tree()->NavigateTo(Root() + QStringLiteral("/shop/three.lab"));
    EXPECT_EQ(Selected(*frame), Root());
}

TEST_F(BrowseViewTest, TreeCommandsAreGreyedWithTheTreeHiddenAndUpStopsAtTheRoot)
{
    MakeFolder(QStringLiteral("a/b"));
    auto frame = FrameAt(Root() + QStringLiteral("/a/b"));
    frame->UpdateCommands();
    for (int id : { 101, 102, 103 })
        EXPECT_TRUE(frame->Command(id)->isEnabled()) << id;
    ASSERT_TRUE(frame->SendCommand(101));
    EXPECT_EQ(Selected(*frame), Root() + QStringLiteral("/a"));

    // From the file system's root up to the computer, then the Desktop.
    frame->Tree()->NavigateTo(QStringLiteral("/"));
    EXPECT_EQ(Selected(*frame), QStringLiteral("/"));
    ASSERT_TRUE(frame->SendCommand(101));
    EXPECT_EQ(frame->Tree()->currentItem()->text(0), QStringLiteral("Computer"));
    EXPECT_TRUE(frame->StatusPane(110)->text().isEmpty());
    ASSERT_TRUE(frame->SendCommand(101));
    EXPECT_EQ(frame->Tree()->currentItem(), frame->Tree()->topLevelItem(0));
    EXPECT_FALSE(frame->Command(101)->isEnabled());
    EXPECT_FALSE(frame->SendCommand(101));

    frame->Tree()->NavigateTo(Root());
    ASSERT_TRUE(frame->SendCommand(32908));
    for (int id : { 101, 102, 103 }) {
        EXPECT_FALSE(frame->Command(id)->isEnabled()) << id;
        EXPECT_FALSE(frame->SendCommand(id)) << id;
    }
}

TEST_F(BrowseViewTest, ProgramFolderButtonGoesToTheProgramFolder)
{
    auto frame = FrameAt(Root());
    ASSERT_TRUE(frame->SendCommand(102));
    EXPECT_EQ(Selected(*frame), QDir(CHalvane::GetProgramFolder()).absolutePath());
}

TEST_F(BrowseViewTest, ZipImportMovesToTheFirstLabelsFolder)
{
    MakeFolder(QStringLiteral("start"));
    const QString target = MakeFolder(QStringLiteral("unpacked/sub"));
    auto frame = FrameAt(Root() + QStringLiteral("/start"));

    std::vector<QString> seen;
    bool extracts = true;
    CBrowseView::SetZipChooser([](QWidget*) { return QStringLiteral("/some/labels.zip"); });
    SetZipImportRunner([&](QWidget*, const QString& archive, const QString& start, QString& first) {
        seen = { archive, start };
        if (!extracts)
            return true; // OK, nothing unpacked
        first = target + QStringLiteral("/a.lab");
        return true;
    });
    frame->UpdateCommands();
    EXPECT_TRUE(frame->Command(32772)->isEnabled());
    extracts = false;
    ASSERT_TRUE(frame->SendCommand(32772));
    EXPECT_EQ(Selected(*frame), Root() + QStringLiteral("/start"));
    EXPECT_EQ(seen, (std::vector<QString> { QStringLiteral("/some/labels.zip"), g_strLastTemplate }));
    extracts = true;
    ASSERT_TRUE(frame->SendCommand(32772));
    EXPECT_EQ(Selected(*frame), QDir(target).canonicalPath());

    // A cancelled file dialog imports nothing.
    seen.clear();
    CBrowseView::SetZipChooser([](QWidget*) { return QString(); });
    frame->SendCommand(32772);
    EXPECT_TRUE(seen.empty());
}

TEST_F(BrowseViewTest, FindGoesToTheChosenFileOnlyWhenOneWasChosen)
{
    MakeFile(QStringLiteral("deep/er/Found.lab"));
    MakeFolder(QStringLiteral("other"));
    auto frame = FrameAt(Root() + QStringLiteral("/other"));
    QString startFolder;
    // OK without a selection: the tree stays.
    CBrowseView::SetFindRunner([&](CFileFindDlg& dialog) {
        startFolder = dialog.m_folder->text();
        dialog.m_ok->click();
        return dialog.result();
    });
    ASSERT_TRUE(frame->SendCommand(103));
    EXPECT_EQ(startFolder, Root() + QStringLiteral("/other"));
    EXPECT_EQ(Selected(*frame), Root() + QStringLiteral("/other"));

    // A double click on a result ends the dialog and the tree goes there.
    CBrowseView::SetFindRunner([&](CFileFindDlg& dialog) {
        dialog.m_folder->setText(Root());
        dialog.m_pattern->setText(QStringLiteral("found.*"));
        dialog.OnFindNow();
        QTreeWidgetItem* item = dialog.m_results->topLevelItem(0);
        if (!item)
            return int(QDialog::Rejected);
        item->setSelected(true);
        emit dialog.m_results->itemDoubleClicked(item, 0);
        return dialog.result();
    });
    // The command reaches the tree whichever pane has the focus.
    frame->show();
    frame->FileView()->setFocus();
    ASSERT_TRUE(frame->SendCommand(103));
    EXPECT_EQ(Selected(*frame), Root() + QStringLiteral("/deep/er"));
    ASSERT_GE(frame->FileView()->CurrentRow(), 0);
    EXPECT_EQ(frame->FileView()->ItemText(frame->FileView()->CurrentRow(), 0), QStringLiteral("Found.lab"));
}
}

namespace
{
QStringList ChildNames(const QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; item && i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}
}

TEST_F(BrowseViewTest, FoldersMadeOrRemovedAfterExpandingShowAtOnce)
{
    MakeFolder(QStringLiteral("labels/old/inner"));
    MakeFolder(QStringLiteral("labels/gone/inner"));
    auto frame = FrameAt(Root() + QStringLiteral("/labels/gone"));
    QTreeWidgetItem* labels = frame->Tree()->currentItem()->parent();
    ASSERT_EQ(ChildNames(labels), QStringList({ "gone", "old" }));
    labels->child(1)->setExpanded(true);
    ASSERT_TRUE(labels->child(1)->isExpanded());

    // Made and removed by another program after the folder was expanded.
    MakeFolder(QStringLiteral("labels/new"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ChildNames(labels).contains(QStringLiteral("new")); }, 60000));
    EXPECT_EQ(ChildNames(labels), QStringList({ "gone", "new", "old" }));
    EXPECT_TRUE(labels->child(2)->isExpanded());
    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("labels/gone"))).removeRecursively());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ChildNames(labels).size() == 2; }, 60000));
    EXPECT_EQ(ChildNames(labels), QStringList({ "new", "old" }));
    // The folders that stay keep their state.
    EXPECT_TRUE(labels->child(1)->isExpanded());
}

// Folders made, renamed and removed by another program while the browser
// shows their parent open: beside the selected folder, in it, and in a folder
// not read yet. Each shows without a restart: at once where the tree watches
// (the folders read, the selected one among them), and on F5 at the latest.
// The selection and the open folders stay, and a selected folder that goes
// leaves the selection to its parent.
TEST_F(BrowseViewTest, FoldersMadeRenamedOrRemovedShowAtOnceOrOnFFive)
{
    for (const bool f5 : { false, true }) {
        SCOPED_TRACE(f5 ? "F5" : "at once");
        const QString base = f5 ? QStringLiteral("f5/labels") : QStringLiteral("watched/labels");
        for (const char* folder : { "/keep", "/old", "/gone", "/plain" })
            MakeFolder(base + QLatin1String(folder));
        auto frame = FrameAt(Root() + QLatin1Char('/') + base + QStringLiteral("/keep"));
        QTreeWidgetItem* keep = frame->Tree()->currentItem();
        ASSERT_NE(keep, nullptr);
        QTreeWidgetItem* labels = keep->parent();
        ASSERT_EQ(ChildNames(labels), QStringList({ "gone", "keep", "old", "plain" }));
        ASSERT_TRUE(labels->isExpanded());
        EXPECT_FALSE(ShowsExpandButton(keep));
        QShortcut* refresh = nullptr;
        for (QShortcut* shortcut : frame->findChildren<QShortcut*>())
            if (shortcut->key() == QKeySequence(Qt::Key_F5))
                refresh = shortcut;
        ASSERT_NE(refresh, nullptr);
        // F5 right after the changes, before the watcher's news could come.
        auto shows = [&](const std::function<bool()>& done) {
            if (f5) {
                QMetaObject::invokeMethod(refresh, "activated");
                return done();
            }
            return QTest::qWaitFor(done, 60000);
        };

        MakeFolder(base + QStringLiteral("/new"));
        MakeFolder(base + QStringLiteral("/keep/inner"));
        ASSERT_TRUE(QDir(m_dir.path()).rename(base + QStringLiteral("/old"), base + QStringLiteral("/older")));
        ASSERT_TRUE(QDir(m_dir.filePath(base + QStringLiteral("/gone"))).removeRecursively());
        const QStringList changed { "keep", "new", "older", "plain" };
        EXPECT_TRUE(shows([&] { return ChildNames(labels) == changed && keep->childCount() == 1; }))
            << ChildNames(labels).join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(ShowsExpandButton(keep));
        EXPECT_EQ(ChildNames(keep), QStringList({ "inner" }));
        EXPECT_EQ(frame->Tree()->currentItem(), keep);
        EXPECT_TRUE(labels->isExpanded());
        if (f5) {
            // A folder nobody opened or selected is not watched: F5 gives it
            // its expand button.
            QTreeWidgetItem* plain = labels->child(3);
            ASSERT_FALSE(ShowsExpandButton(plain));
            MakeFolder(base + QStringLiteral("/plain/sub"));
            QMetaObject::invokeMethod(refresh, "activated");
            EXPECT_TRUE(ShowsExpandButton(plain));
            plain->setExpanded(true);
            EXPECT_EQ(ChildNames(plain), QStringList({ "sub" }));
        }

        ASSERT_TRUE(QDir(m_dir.filePath(base + QStringLiteral("/keep"))).removeRecursively());
        EXPECT_TRUE(shows([&] { return ChildNames(labels).size() == 3; }));
        EXPECT_EQ(frame->Tree()->currentItem(), labels);
        EXPECT_EQ(frame->StatusPane(110)->text(), Root() + QLatin1Char('/') + base);
    }
}

TEST_F(BrowseViewTest, FoldersWhoseNamesDifferInCaseKeepTheirPlaceAndTheSelection)
{
    // Names equal but for case read in any order from the file system; each
    // reading must give the same order, or the open and selected folders
    // would be taken out of the tree and come back closed and unselected.
    // More of them than a sort orders by insertion, which would keep them.
    for (int variant = 0; variant < 24; ++variant) {
        QString name = QStringLiteral("shelf");
        for (int i = 0; i < name.size(); ++i)
            if (variant & (1 << i))
                name[i] = name[i].toUpper();
        MakeFolder(QStringLiteral("labels/%1/in").arg(name));
    }
    auto frame = FrameAt(Root() + QStringLiteral("/labels/shelf/in"));
    QTreeWidgetItem* selected = frame->Tree()->currentItem();
    ASSERT_NE(selected, nullptr);
    QTreeWidgetItem* labels = selected->parent()->parent();
    const QStringList order = ChildNames(labels);
    ASSERT_EQ(order.size(), 24);
    for (int round = 0; round < 8; ++round) {
        MakeFolder(QStringLiteral("labels/z%1").arg(round));
        frame->Tree()->Refresh();
        EXPECT_EQ(ChildNames(labels).mid(0, 24), order);
        EXPECT_EQ(frame->Tree()->currentItem(), selected);
        EXPECT_TRUE(selected->parent()->isExpanded());
    }
}

TEST_F(BrowseViewTest, F5ReadsTheFoldersAndTheListAgain)
{
    MakeFolder(QStringLiteral("labels/old"));
    auto frame = FrameAt(Root() + QStringLiteral("/labels"));
    QTreeWidgetItem* labels = frame->Tree()->currentItem();
    labels->setExpanded(true);
    ASSERT_EQ(ChildNames(labels), QStringList({ "old" }));
    MakeFolder(QStringLiteral("labels/new"));
    MakeFile(QStringLiteral("labels/a.labz"));
    QShortcut* f5 = nullptr;
    for (QShortcut* shortcut : frame->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::Key_F5))
            f5 = shortcut;
    ASSERT_NE(f5, nullptr);
    // At once, before the watcher's news could arrive.
    QMetaObject::invokeMethod(f5, "activated");
    EXPECT_EQ(ChildNames(labels), QStringList({ "new", "old" }));
    ASSERT_EQ(frame->FileView()->ItemCount(), 1);
    EXPECT_EQ(frame->FileView()->ItemText(0, 0), QStringLiteral("a.labz"));
}
