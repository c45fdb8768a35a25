#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include "browser/FileView.h"
#include "browser/ThumbList.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/common/TestSupport.h"

using namespace halvane;

namespace
{
QStringList PlaceChildNames(const QTreeWidgetItem* item)
{
    QStringList names;
    for (int i = 0; item && i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    return names;
}

QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& name)
{
    for (int i = 0; item && i < item->childCount(); ++i)
        if (item->child(i)->text(0) == name)
            return item->child(i);
    return nullptr;
}

// The names from the tree's root down to the item.
QStringList Chain(const QTreeWidgetItem* item)
{
    QStringList names;
    for (; item; item = item->parent())
        names.prepend(item->text(0));
    return names;
}

class ShellPlacesTest : public BrowserTest
{
protected:
    std::unique_ptr<CMainFrame> FrameAt(const QString& lastTemplate, int viewMode = 2)
    {
        Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), viewMode);
        g_strLastTemplate = lastTemplate;
        return std::make_unique<CMainFrame>(&m_app);
    }

    // A disk of the fake /sys/block, with its partitions, and a label.
    void MakeDisk(const QString& disk, bool removable, const QStringList& partitions)
    {
        MakeFile(QStringLiteral("sys/block/%1/removable").arg(disk), removable ? "1\n" : "0\n");
        for (const QString& partition : partitions)
            MakeFolder(QStringLiteral("sys/block/%1/%2").arg(disk, partition));
    }
    void MakeLabel(const QString& escapedName, const QString& device)
    {
        MakeFolder(QStringLiteral("by-label"));
        ASSERT_TRUE(QFile::link(device, m_dir.filePath(QStringLiteral("by-label/") + escapedName)));
    }

    // A table with the root, a removable stick, a fixed disk, an nfs and a
    // cifs mount, and what the trees leave out: the kernel's own file
    // systems, a folder of a disk bound elsewhere, a file bound over a file.
    QByteArray Table(bool withStick) const
    {
        const QByteArray root = MountPath(Root());
        QByteArray text = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
                          "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
                          "24 22 0:22 / /sys rw - sysfs sysfs rw\n"
                          "25 22 0:5 / /dev rw - devtmpfs udev rw\n"
                          "26 22 0:25 / /run rw - tmpfs tmpfs rw\n"
                          "27 22 8:2 /var/lib/c/hosts /etc/hosts rw - ext4 /dev/sda2 rw\n";
        text += "30 22 8:3 / " + root + "/mnt/data rw shared:5 - ext4 /dev/sda3 rw\n";
        if (withStick)
            text += "31 22 8:17 / " + root + "/media/my\\040stick rw,nosuid shared:6 - vfat /dev/sdb1 rw\n";
        text += "32 22 0:50 / " + root
            + "/net/share rw shared:7 - nfs4 server:/export rw\n"
              "33 22 0:51 / "
            + root + "/net/office rw shared:8 - cifs //office/labels rw\n";
        return text;
    }

    CHalvane m_app;
};
}

// The Desktop holds home, the computer and the network; the computer its
// volumes by their labels, the network its mounts; a volume mounted or
// unmounted while the tree shows comes or goes.
TEST_F(ShellPlacesTest, TopLevelEntriesFollowTheMountTable)
{
    MakeDisk(QStringLiteral("sda"), false, { QStringLiteral("sda2"), QStringLiteral("sda3") });
    MakeDisk(QStringLiteral("sdb"), true, { QStringLiteral("sdb1") });
    MakeLabel(QStringLiteral("LABEL\\x20STICK"), QStringLiteral("/dev/sdb1"));
    for (const char* folder : { "mnt/data/in", "media/my stick", "net/share", "net/office", "mnt/other" })
        MakeFolder(QString::fromUtf8(folder));
    MakeFile(QStringLiteral("media/my stick/a.lab"));
    MakeFile(QStringLiteral("mnt/data/b.lab"));
    WriteMountInfo(Table(true));
    CShellNamespace::SetMountSource(m_source);

    auto frame = FrameAt(Root() + QStringLiteral("/mnt/data"), 3);
    QTreeWidgetItem* desktop = frame->Tree()->topLevelItem(0);
    ASSERT_EQ(frame->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(desktop->text(0), QStringLiteral("Desktop"));
    const QString homeName = QFileInfo(Home()).fileName();
    ASSERT_EQ(PlaceChildNames(desktop), QStringList({ homeName, "Computer", "Network" }));
    QTreeWidgetItem* home = desktop->child(0);
    QTreeWidgetItem* computer = desktop->child(1);
    QTreeWidgetItem* network = desktop->child(2);
    home->setExpanded(true);
    computer->setExpanded(true);
    network->setExpanded(true);
    EXPECT_EQ(PlaceChildNames(home), QStringList({ "Desktop", "Documents", "Pictures" }));
    EXPECT_EQ(CBrowseView::ItemPath(home), Home());
    EXPECT_EQ(PlaceChildNames(computer), QStringList({ "File System", "data", "LABEL STICK" }));
    EXPECT_EQ(CBrowseView::ItemPath(computer->child(0)), QStringLiteral("/"));
    EXPECT_EQ(CBrowseView::ItemPath(computer->child(2)), Root() + QStringLiteral("/media/my stick"));
    EXPECT_EQ(PlaceChildNames(network), QStringList({ "office", "share" }));
    EXPECT_EQ(CBrowseView::ItemPath(network->child(1)), Root() + QStringLiteral("/net/share"));

    // Files on the removable volume show no time; others do.
    ASSERT_EQ(frame->FileView()->ItemCount(), 1);
    EXPECT_FALSE(frame->FileView()->ItemText(0, 3).isEmpty());
    frame->Tree()->NavigateTo(Root() + QStringLiteral("/media/my stick/a.lab"));
    EXPECT_EQ(Chain(frame->Tree()->currentItem()), QStringList({ "Desktop", "Computer", "LABEL STICK" }));
    ASSERT_EQ(frame->FileView()->ItemCount(), 1);
    EXPECT_EQ(frame->FileView()->ItemText(0, 0), QStringLiteral("a.lab"));
    EXPECT_TRUE(frame->FileView()->ItemText(0, 3).isEmpty());
    EXPECT_FALSE(frame->FileView()->ItemText(0, 1).isEmpty());

    // The stick is unmounted and another disk mounted: the open tree follows
    // as soon as the watch says the table changed, and not before.
    frame->Tree()->NavigateTo(Root() + QStringLiteral("/mnt/data/in"));
    QTreeWidgetItem* selected = frame->Tree()->currentItem();
    MakeDisk(QStringLiteral("sdc"), false, { QStringLiteral("sdc1") });
    WriteMountInfo(Table(false) + "40 22 8:33 / " + MountPath(Root()) + "/mnt/other rw - xfs /dev/sdc1 rw\n");
    EXPECT_EQ(PlaceChildNames(computer), QStringList({ "File System", "data", "LABEL STICK" }));
    SignalMountChange();
    EXPECT_EQ(PlaceChildNames(computer), QStringList({ "File System", "data", "other" }));
    // The volumes that stay keep their state and the selection.
    EXPECT_EQ(frame->Tree()->currentItem(), selected);
    EXPECT_TRUE(computer->child(1)->isExpanded());

    // The network mounts go too.
    WriteMountInfo("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n");
    SignalMountChange();
    EXPECT_TRUE(PlaceChildNames(network).isEmpty());
    EXPECT_EQ(PlaceChildNames(computer), QStringList({ "File System" }));
}

// Home shows the user folders of the user-dirs file, also those kept
// outside it; a path reaches a folder through the entry that holds it.
TEST_F(ShellPlacesTest, NavigateToGoesThroughTheEntryThatHoldsThePath)
{
    const QString pictures = MakeFolder(QStringLiteral("elsewhere/Photos"));
    QDir().mkpath(Home() + QStringLiteral("/Work/Labels"));
    QDir().mkpath(Home() + QStringLiteral("/Docs/2024"));
    WriteUserDirs("# written by the user\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                  "XDG_PICTURES_DIR=\""
        + QDir(pictures).canonicalPath().toUtf8() + "\"\n");
    for (const char* folder : { "outer/a", "outer/inner/deep", "outer/inner/x" })
        MakeFolder(QString::fromUtf8(folder));
    const QByteArray root = MountPath(Root());
    WriteMountInfo("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                   "30 22 8:3 / "
        + root
        + "/outer rw - ext4 /dev/sda3 rw\n"
          "31 30 8:4 / "
        + root + "/outer/inner rw - ext4 /dev/sda4 rw\n" + "32 22 0:50 / " + root
        + "/outer/inner/x rw - fuse.sshfs me@host: rw\n");
    CShellNamespace::SetMountSource(m_source);

    auto frame = FrameAt(Home());
    const QString homeName = QFileInfo(Home()).fileName();
    QTreeWidgetItem* home = frame->Tree()->currentItem();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(Chain(home), QStringList({ "Desktop", homeName }));
    home->setExpanded(true);
    EXPECT_EQ(PlaceChildNames(home), QStringList({ "Desktop", "Docs", "Documents", "Photos", "Pictures", "Work" }));
    EXPECT_EQ(CBrowseView::ItemPath(Child(home, QStringLiteral("Photos"))), QDir(pictures).canonicalPath());

    const struct {
        QString path;
        QStringList chain; // empty: nothing selected
    } cases[] = {
        { Home() + QStringLiteral("/Work/Labels"), { "Desktop", homeName, "Work", "Labels" } },
        { Home() + QStringLiteral("/Docs/2024/"), { "Desktop", homeName, "Docs", "2024" } },
        { QDir(pictures).canonicalPath(), { "Desktop", homeName, "Photos" } },
        { Root() + QStringLiteral("/outer/a"), { "Desktop", "Computer", "outer", "a" } },
        { Root() + QStringLiteral("/outer/inner"), { "Desktop", "Computer", "inner" } },
        { Root() + QStringLiteral("/outer/inner/deep"), { "Desktop", "Computer", "inner", "deep" } },
        { Root() + QStringLiteral("/outer/inner/x"), { "Desktop", "Network", "x" } },
        { Root(), QStringList({ "Desktop", "Computer", "File System" }) + Root().split('/', Qt::SkipEmptyParts) },
        { QStringLiteral("/"), { "Desktop", "Computer", "File System" } },
        { Root() + QStringLiteral("/outer/inner/none"), {} },
    };
    for (const auto& c : cases) {
        frame->Tree()->setCurrentItem(nullptr);
        frame->Tree()->NavigateTo(c.path);
        EXPECT_EQ(Chain(frame->Tree()->currentItem()), c.chain) << c.path.toStdString();
    }
    // Up One Level ends at the Desktop.
    frame->Tree()->NavigateTo(Home());
    frame->UpdateCommands();
    ASSERT_TRUE(frame->SendCommand(101));
    EXPECT_EQ(frame->Tree()->currentItem(), frame->Tree()->topLevelItem(0));
    EXPECT_EQ(frame->StatusPane(110)->text(), Home() + QStringLiteral("/Desktop"));
    EXPECT_FALSE(frame->Command(101)->isEnabled());
}

// A label made or removed in the folder shown appears or goes without F5.
TEST_F(ShellPlacesTest, LabelFilesMadeOrRemovedInTheShownFolderShowAtOnce)
{
    const QString folder = MakeFolder(QStringLiteral("labels"));
    MakeFile(QStringLiteral("labels/a.lab"));
    auto frame = FrameAt(folder);
    ASSERT_EQ(frame->FileView()->ItemCount(), 1);
    frame->FileView()->SetCurrentRow(0);

    MakeFile(QStringLiteral("labels/b.labz"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->FileView()->ItemCount() == 2; }, 60000));
    EXPECT_EQ(frame->FileView()->ItemText(1, 0), QStringLiteral("b.labz"));
    EXPECT_EQ(frame->FileView()->CurrentRow(), 0) << "the selection stays";
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("labels/a.lab"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->FileView()->ItemCount() == 1; }, 60000));
    EXPECT_EQ(frame->FileView()->ItemText(0, 0), QStringLiteral("b.labz"));

    // Another folder shown: the first one is no longer watched.
    const QString other = MakeFolder(QStringLiteral("other"));
    frame->Tree()->NavigateTo(other);
    ASSERT_EQ(frame->FileView()->Folder(), other);
    MakeFile(QStringLiteral("other/c.lab"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->FileView()->ItemCount() == 1; }, 60000));
    MakeFile(QStringLiteral("labels/d.lab"));
    QTest::qWait(300);
    ASSERT_EQ(frame->FileView()->ItemCount(), 1);
    EXPECT_EQ(frame->FileView()->ItemText(0, 0), QStringLiteral("c.lab"));
}

// The thumbnails follow their folder the same way, and reading them does not
// count as a change of the folder.
TEST_F(ShellPlacesTest, ThumbnailsOfTheShownFolderFollowItsFiles)
{
    const QString folder = MakeFolder(QStringLiteral("labels"));
    MakeFile(QStringLiteral("labels/a.lab"));
    auto frame = FrameAt(folder, 0);
    CThumbList* thumbs = frame->FileView()->ThumbList();
    ASSERT_EQ(thumbs->GetCount(), 1);
    MakeFile(QStringLiteral("labels/b.lab"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumbs->GetCount() == 2; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumbs->ReadingCount() == 0; }, 60000));
    QTest::qWait(300);
    EXPECT_EQ(thumbs->ReadingCount(), 0) << "no new reading started by the reads";
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("labels/a.lab"))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumbs->GetCount() == 1; }, 60000));
}

// The start: the last label folder, else the current folder, selected and
// listed; a folder that is gone leaves nothing selected.
TEST_F(ShellPlacesTest, StartsAtTheLastLabelFolderElseTheCurrentFolder)
{
    const QString labels = MakeFolder(QStringLiteral("last"));
    MakeFile(QStringLiteral("last/one.lab"));
    const QString here = MakeFolder(QStringLiteral("here"));
    MakeFile(QStringLiteral("here/two.lab"));
    MakeFile(QStringLiteral("here/three.lab"));
    const QString data = Home() + QStringLiteral("/.local/share/Quorvane ZPL");
    ASSERT_TRUE(QDir().mkpath(data));
    QFile label(data + QStringLiteral("/sample.lab"));
    ASSERT_TRUE(label.open(QIODevice::WriteOnly));
    label.close();
    const QString current = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(here));
    const struct {
        QString last;
        QString selected;
        int listed;
    } cases[] = {
        { labels, Root() + QStringLiteral("/last"), 1 },
        { QString(), Root() + QStringLiteral("/here"), 2 },
        { Root() + QStringLiteral("/gone"), QString(), 0 },
        // The data folder of a first start lies in a hidden folder of home.
        { data, data, 1 },
    };
    for (const auto& c : cases) {
        auto frame = FrameAt(c.last);
        QTreeWidgetItem* item = frame->Tree()->currentItem();
        EXPECT_EQ(CBrowseView::ItemPath(item), c.selected) << c.last.toStdString();
        if (item) {
            EXPECT_TRUE(item->isSelected());
        }
        EXPECT_EQ(frame->FileView()->ItemCount(), c.listed) << c.last.toStdString();
        EXPECT_EQ(frame->StatusPane(110)->text(), c.selected);
        EXPECT_EQ(frame->Tree()->topLevelItem(0)->text(0), QStringLiteral("Desktop"));
    }
    QDir::setCurrent(current);
}

// The Desktop holds its own folder's sub-folders beside home, the computer
// and the network, in the tree's order; an entry shows an expand button only
// where something lies below it; a stick behind the device mapper counts as
// removable.
TEST_F(ShellPlacesTest, ExpandButtonsOnlyWhereSubFoldersAndTheDesktopsOwnFolders)
{
    for (const char* folder :
        { "Desktop/Projects/2024", "Desktop/Empty/.hidden", "Documents/Labels", "Pictures/.thumbs" })
        QDir().mkpath(Home() + QLatin1Char('/') + QLatin1String(folder));
    QFile note(Home() + QStringLiteral("/Desktop/note.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    MakeDisk(QStringLiteral("sdb"), true, { QStringLiteral("sdb1") });
    MakeDisk(QStringLiteral("dm-0"), false, {});
    MakeFile(QStringLiteral("sys/block/dm-0/slaves/sdb1"), "");
    MakeFolder(QStringLiteral("media/secret/in"));
    MakeFile(QStringLiteral("media/secret/a.lab"));
    MakeFolder(QStringLiteral("media/bare"));
    MakeFolder(QStringLiteral("net/share"));
    const QByteArray root = MountPath(Root());
    WriteMountInfo("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n30 22 253:0 / " + root
        + "/media/secret rw - ext4 /dev/dm-0 rw\n31 22 8:3 / " + root + "/media/bare rw - ext4 /dev/sda3 rw\n");
    CShellNamespace::SetMountSource(m_source);

    auto frame = FrameAt(QString(), 3);
    QTreeWidgetItem* desktop = frame->Tree()->topLevelItem(0);
    const QString homeName = QFileInfo(Home()).fileName();
    QStringList folders { homeName, QStringLiteral("Empty"), QStringLiteral("Projects") };
    folders.sort(Qt::CaseInsensitive);
    ASSERT_EQ(PlaceChildNames(desktop), folders + QStringList({ "Computer", "Network" }));
    EXPECT_EQ(CBrowseView::ItemPath(Child(desktop, QStringLiteral("Projects"))),
        Home() + QStringLiteral("/Desktop/Projects"));
    QTreeWidgetItem* home = Child(desktop, homeName);
    QTreeWidgetItem* computer = Child(desktop, QStringLiteral("Computer"));
    QTreeWidgetItem* network = Child(desktop, QStringLiteral("Network"));
    home->setExpanded(true);
    computer->setExpanded(true);

    const struct {
        QTreeWidgetItem* item;
        bool button;
    } cases[] = {
        { Child(desktop, QStringLiteral("Projects")), true },
        { Child(desktop, QStringLiteral("Empty")), false },
        { home, true },
        { Child(home, QStringLiteral("Documents")), true },
        { Child(home, QStringLiteral("Pictures")), false },
        { computer, true },
        { Child(computer, QStringLiteral("File System")), true },
        { Child(computer, QStringLiteral("secret")), true },
        { Child(computer, QStringLiteral("bare")), false },
        { network, false },
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.item, nullptr);
        EXPECT_EQ(ShowsExpandButton(c.item), c.button) << c.item->text(0).toStdString();
    }

    // Files on the encrypted stick show no time, as on any removable volume.
    frame->Tree()->NavigateTo(Root() + QStringLiteral("/media/secret/a.lab"));
    EXPECT_EQ(Chain(frame->Tree()->currentItem()), QStringList({ "Desktop", "Computer", "secret" }));
    ASSERT_EQ(frame->FileView()->ItemCount(), 1);
    EXPECT_TRUE(frame->FileView()->ItemText(0, 3).isEmpty());

    // A folder made on the Desktop shows at once.
    QDir().mkpath(Home() + QStringLiteral("/Desktop/Later"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Child(desktop, QStringLiteral("Later")) != nullptr; }, 60000));
    // A network mount counts as holding folders: it is not read before it is opened.
    WriteMountInfo("22 1 8:2 / / rw - ext4 /dev/sda2 rw\n32 22 0:50 / " + root + "/net/share rw - nfs4 srv:/e rw\n");
    SignalMountChange();
    EXPECT_TRUE(ShowsExpandButton(network));
    network->setExpanded(true);
    ASSERT_EQ(PlaceChildNames(network), QStringList({ "share" }));
    EXPECT_TRUE(ShowsExpandButton(network->child(0)));
}
