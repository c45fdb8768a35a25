#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTreeView>

#include "browser/AboutDlg.h"
#include "browser/FileView.h"
#include "browser/ShellItem.h"
#include "browser/ThumbList.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/common/TestSupport.h"

using namespace halvane;

namespace
{
class FileViewTest : public BrowserTest
{
protected:
    void TearDown() override
    {
        CFileView::SetPreferenceRunner(nullptr);
        CFileView::SetProgramPath(QString());
        BrowserTest::TearDown();
    }

    // A frame started at the folder with the view mode stored before.
    std::unique_ptr<CMainFrame> FrameAt(const QString& folder, int viewMode)
    {
        Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), viewMode);
        g_strLastTemplate = folder;
        auto frame = std::make_unique<CMainFrame>(&m_app);
        frame->resize(800, 600);
        frame->show();
        frame->LayoutPanes();
        return frame;
    }
    // A double-click with the mouse on the item of that name, in the view
    // of the kind shown.
    static void DoubleClick(CFileView& view, const QString& name)
    {
        QAbstractItemView* shown = view.ViewKind() == 3 ? static_cast<QAbstractItemView*>(view.DetailsView())
                                                        : static_cast<QAbstractItemView*>(view.ListView());
        const int row = int(Names(view).indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        const QRect item = shown->visualRect(shown->model()->index(row, 0));
        ASSERT_FALSE(item.isEmpty()) << name.toStdString();
        QTest::mouseDClick(shown->viewport(), Qt::LeftButton, {}, item.center());
    }
    static QStringList Names(const CFileView& view)
    {
        QStringList names;
        for (int row = 0; row < view.ItemCount(); ++row)
            names << view.ItemText(row, 0);
        return names;
    }
    // A file of the size given, last written at the time given.
    QString MakeSized(const QString& name, int bytes, const QDateTime& modified = QDateTime())
    {
        const QString path = MakeFile(name, QByteArray(bytes, 'x'));
        if (modified.isValid()) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        return path;
    }

    CHalvane m_app;
};

TEST_F(FileViewTest, FirstStartShowsThumbnailsOfLabelsWithTheTreeByName)
{
    Profile::RemoveSection(QStringLiteral("Explorer"));
    CFileView view(1);
    EXPECT_EQ(view.m_nViewMode, 0);
    EXPECT_EQ(view.m_nSortMode, 0);
    // An OEM file that hides the explorer starts without the tree.
    CFileView hidden(0);
    EXPECT_EQ(hidden.m_nViewMode, 8);
    Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), 7);
    Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("SortMode"), 6);
    CFileView stored(0);
    EXPECT_EQ(stored.m_nViewMode, 15);
    EXPECT_EQ(stored.m_nSortMode, 6);
}

TEST_F(FileViewTest, LabelsOnlyKeepsLabelFilesAndAllFilesPutsFoldersFirst)
{
    const QString folder = MakeFolder(QStringLiteral("shop"));
    MakeFile(QStringLiteral("shop/b.Labz"));
    MakeFile(QStringLiteral("shop/A.LAB"));
    MakeFile(QStringLiteral("shop/c.lab.bak"));
    MakeFile(QStringLiteral("shop/notes.txt"));
    MakeFolder(QStringLiteral("shop/zeta"));
    MakeFolder(QStringLiteral("shop/Alpha"));
    MakeFile(QStringLiteral("shop/.hidden.lab"));
    auto frame = FrameAt(folder, 3);
    CFileView* view = frame->FileView();
    EXPECT_EQ(Names(*view), (QStringList { "A.LAB", "b.Labz" }));

    ASSERT_TRUE(frame->SendCommand(32896));
    EXPECT_EQ(view->m_nViewMode & 4, 4);
    EXPECT_EQ(Names(*view), (QStringList { "Alpha", "zeta", "A.LAB", "b.Labz", "c.lab.bak", "notes.txt" }));
    EXPECT_TRUE(frame->Command(32896)->isChecked());
    EXPECT_FALSE(frame->Command(32897)->isChecked());
    // Asked again, nothing changes.
    ASSERT_TRUE(frame->SendCommand(32896));
    EXPECT_EQ(view->ItemCount(), 6);

    ASSERT_TRUE(frame->SendCommand(32897));
    EXPECT_EQ(view->m_nViewMode & 4, 0);
    EXPECT_EQ(Names(*view), (QStringList { "A.LAB", "b.Labz" }));
}

TEST_F(FileViewTest, ColumnTextsSayWhatEachItemIs)
{
    const QString folder = MakeFolder(QStringLiteral("texts"));
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5));
    struct Case {
        const char* name;
        int bytes;
        const char* size;
    };
    // Whole kilobytes rounded up.
    const Case cases[] = { { "e0.lab", 0, "0KB" }, { "e1.lab", 1, "1KB" }, { "e2.lab", 1024, "1KB" },
        { "e3.lab", 1025, "2KB" }, { "e4.lab", 5000, "5KB" } };
    for (const Case& c : cases)
        MakeSized(QStringLiteral("texts/") + QLatin1String(c.name), c.bytes, when);
    MakeFolder(QStringLiteral("texts/sub"));
    auto frame = FrameAt(folder, 3 | 4);
    CFileView* view = frame->FileView();
    ASSERT_EQ(view->ItemCount(), 6);
    // The folder: a type and a date, no size.
    EXPECT_EQ(view->ItemText(0, 0), QStringLiteral("sub"));
    EXPECT_TRUE(view->ItemText(0, 1).isEmpty());
    EXPECT_FALSE(view->ItemText(0, 2).isEmpty());
    EXPECT_FALSE(view->ItemText(0, 3).isEmpty());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(view->ItemText(i + 1, 0), QLatin1String(cases[i].name));
        EXPECT_EQ(view->ItemText(i + 1, 1), QLatin1String(cases[i].size)) << cases[i].name;
        EXPECT_EQ(view->ItemText(i + 1, 2), QStringLiteral("Quorvane File"));
        EXPECT_EQ(view->ItemText(i + 1, 3), QStringLiteral("07/03/24 09:05"));
    }
    // The columns and their titles, the size to the right.
    QAbstractItemModel* model = view->DetailsView()->model();
    ASSERT_EQ(model->columnCount(), 4);
    const char* titles[] = { "Name", "Size", "Type", "Modified" };
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), QLatin1String(titles[column]));
    EXPECT_EQ(model->index(1, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("0KB"));
    EXPECT_FALSE(model->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    // A label of the current format is a zip archive to the system, or of no
    // kind it knows: the details name it as a label, in any case of its name.
    const QString zipped = MakeFolder(QStringLiteral("zipped"));
    MakeFile(QStringLiteral("zipped/a.labz"), QByteArray("PK\x03\x04", 4) + QByteArray(40, '\0'));
    MakeFile(QStringLiteral("zipped/B.LABZ"), "\x01\x02");
    auto second = FrameAt(zipped, 3);
    ASSERT_EQ(second->FileView()->ItemCount(), 2);
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(second->FileView()->ItemText(row, 2), QStringLiteral("Quorvane for ZPL File"));
}

TEST_F(FileViewTest, ColumnClicksSortAndTurnTheDirection)
{
    const QString folder = MakeFolder(QStringLiteral("sort"));
    MakeSized(QStringLiteral("sort/b.lab"), 3000);
    MakeSized(QStringLiteral("sort/A.lab"), 5000);
    MakeSized(QStringLiteral("sort/c.labz"), 10);
    auto frame = FrameAt(folder, 3);
    CFileView* view = frame->FileView();
    EXPECT_EQ(Names(*view), (QStringList { "A.lab", "b.lab", "c.labz" }));
    // The selection stays on its item through a new order.
    view->SelectFile(QStringLiteral("b.lab"));

    const struct {
        int column;
        int mode;
        QStringList names;
    } steps[] = {
        { 0, 4, { "c.labz", "b.lab", "A.lab" } },
        { 1, 1, { "c.labz", "b.lab", "A.lab" } },
        { 1, 5, { "A.lab", "b.lab", "c.labz" } },
        { 2, 2, {} },
        { 0, 0, { "A.lab", "b.lab", "c.labz" } },
    };
    for (const auto& step : steps) {
        // The header of the details takes the click.
        emit view->DetailsView()->header()->sectionClicked(step.column);
        EXPECT_EQ(view->m_nSortMode, step.mode) << step.column;
        if (!step.names.isEmpty()) {
            EXPECT_EQ(Names(*view), step.names) << step.mode;
        }
        ASSERT_GE(view->CurrentRow(), 0);
        EXPECT_EQ(view->ItemText(view->CurrentRow(), 0), QStringLiteral("b.lab"));
    }
}

TEST_F(FileViewTest, EqualModifiedTimesSortByNameTheNewestFirst)
{
    const QDateTime older(QDate(2023, 1, 1), QTime(8, 0));
    const QDateTime newer(QDate(2024, 6, 1), QTime(8, 0));
    const QString folder = MakeFolder(QStringLiteral("times"));
    for (const char* name : { "d.lab", "B.lab", "a.lab", "c.lab" })
        MakeSized(QStringLiteral("times/") + QLatin1String(name), 1, older);
    MakeSized(QStringLiteral("times/z.lab"), 1, newer);
    Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("SortMode"), 3);
    auto frame = FrameAt(folder, 2);
    CFileView* view = frame->FileView();
    const QStringList expected { "z.lab", "a.lab", "B.lab", "c.lab", "d.lab" };
    // The same order every time the folder is read.
    for (int round = 0; round < 4; ++round) {
        view->Refresh();
        EXPECT_EQ(Names(*view), expected) << round;
    }

    // The order itself: equal times compare equal, then by name, and
    // swapping the two items turns the sign.
    tagSHELLITEM a = MakeShellItem(folder + QStringLiteral("/a.lab"));
    tagSHELLITEM b = MakeShellItem(folder + QStringLiteral("/B.lab"));
    tagSHELLITEM z = MakeShellItem(folder + QStringLiteral("/z.lab"));
    tagSHELLITEM a2 = a;
    for (int mode : { 3, 7 }) {
        EXPECT_EQ(CompareShellItems(a, a2, mode), 0) << mode;
        for (const auto& [x, y] : { std::pair { &a, &b }, std::pair { &a, &z }, std::pair { &b, &z } })
            EXPECT_EQ(CompareShellItems(*x, *y, mode), -CompareShellItems(*y, *x, mode)) << mode;
    }
    EXPECT_LT(CompareShellItems(a, b, 3), 0);
    EXPECT_LT(CompareShellItems(z, a, 3), 0);
    EXPECT_GT(CompareShellItems(z, a, 7), 0);
}

TEST_F(FileViewTest, ViewKindsKeepEmptyAndRefillTheList)
{
    const QString folder = MakeFolder(QStringLiteral("kinds"));
    MakeSized(QStringLiteral("kinds/b.lab"), 10);
    MakeSized(QStringLiteral("kinds/a.lab"), 20);
    MakeSized(QStringLiteral("kinds/c.lab"), 5);
    Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("SortMode"), 5);
    auto frame = FrameAt(folder, 3);
    CFileView* view = frame->FileView();
    const QStringList bySize { "a.lab", "b.lab", "c.lab" };
    EXPECT_EQ(Names(*view), bySize);
    EXPECT_TRUE(view->DetailsView()->isVisible());
    EXPECT_FALSE(view->ListView()->isVisible());
    EXPECT_FALSE(view->ThumbList()->isVisible());

    // Details to list and to small icons: the same items in the same order.
    for (int command : { 106, 105, 107, 106 }) {
        ASSERT_TRUE(frame->SendCommand(command));
        EXPECT_EQ(view->ViewKind(), command - 104);
        EXPECT_EQ(Names(*view), bySize) << command;
        EXPECT_EQ(view->ListView()->isVisible(), command != 107);
        EXPECT_TRUE(frame->Command(command)->isChecked());
        EXPECT_FALSE(frame->Command(104)->isChecked());
    }
    EXPECT_EQ(view->ListView()->flow(), QListView::TopToBottom);

    // Thumbnails: the list empties, the pane shows the labels.
    ASSERT_TRUE(frame->SendCommand(104));
    EXPECT_EQ(view->ViewKind(), 0);
    EXPECT_EQ(view->ItemCount(), 0);
    EXPECT_EQ(view->ListView()->model()->rowCount(), 0);
    EXPECT_TRUE(view->ThumbList()->isVisible());
    EXPECT_EQ(view->ThumbList()->GetCount(), 3);
    // All Files is greyed here; its flag is kept.
    EXPECT_FALSE(frame->Command(32896)->isEnabled());
    EXPECT_TRUE(frame->Command(32897)->isEnabled());
    EXPECT_FALSE(frame->SendCommand(32896));
    EXPECT_EQ(view->m_nViewMode & 4, 0);

    // Back to a list kind: filled again from the tree's folder.
    ASSERT_TRUE(frame->SendCommand(105));
    EXPECT_FALSE(view->ThumbList()->isVisible());
    EXPECT_EQ(Names(*view), bySize);
    EXPECT_EQ(view->ListView()->flow(), QListView::LeftToRight);
    EXPECT_TRUE(frame->Command(32896)->isEnabled());
}

TEST_F(FileViewTest, ModesAndDetailWidthsAreSavedWidthsOnlyFromTheDetails)
{
    Profile::RemoveSection(QStringLiteral("Explorer"));
    {
        Profile::WriteInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), 3);
        CFileView view(1);
        EXPECT_EQ(view.ColumnWidth(2), 100);
        view.SetColumnWidth(0, 230);
        view.SetColumnWidth(3, 140);
        view.m_nSortMode = 5;
    }
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("ColWidth0"), 0), 230);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("ColWidth3"), 0), 140);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("SortMode"), 0), 5);
    {
        CFileView view(1);
        EXPECT_EQ(view.ColumnWidth(0), 230);
        ASSERT_TRUE(view.OnCommand(106));
        view.SetColumnWidth(0, 50);
    }
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("ColWidth0"), 0), 230);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), 0), 2);
    {
        // The tree's flag is saved with the kind.
        CFileView view(0);
    }
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Explorer"), QStringLiteral("ViewMode"), 0), 10);
}

TEST_F(FileViewTest, DoubleClickOpensAFolderInTheTreeAndPrintsAFile)
{
    const QString folder = MakeFolder(QStringLiteral("dbl"));
    MakeFolder(QStringLiteral("dbl/Inner"));
    MakeFolder(QStringLiteral("dbl/inner"));
    MakeFile(QStringLiteral("dbl/Inner/one.lab"));
    MakeFile(QStringLiteral("dbl/bad.lab"), "not a label");
    auto frame = FrameAt(folder, 2 | 4);
    CFileView* view = frame->FileView();
    MessageRecorder messages;

    // Nothing selected: nothing happens.
    view->SetCurrentRow(-1);
    view->OnDoubleClick();
    EXPECT_EQ(frame->Tree()->SelectedPath(), Root() + QStringLiteral("/dbl"));
    EXPECT_TRUE(messages.Empty());

    // A folder opens in the tree by its exact name.
    DoubleClick(*view, QStringLiteral("inner"));
    EXPECT_EQ(frame->Tree()->SelectedPath(), Root() + QStringLiteral("/dbl/inner"));
    EXPECT_EQ(view->ItemCount(), 0);
    frame->Tree()->NavigateTo(Root() + QStringLiteral("/dbl"));
    ASSERT_TRUE(view->SelectFile(QStringLiteral("Inner")));
    view->OnDoubleClick();
    EXPECT_EQ(Names(*view), (QStringList { "one.lab" }));

    // A file goes to the designer, which does not open this one; the folder
    // becomes the current one.
    frame->Tree()->NavigateTo(Root() + QStringLiteral("/dbl"));
    ASSERT_TRUE(view->SelectFile(QStringLiteral("bad.lab")));
    g_strLastTemplate = QStringLiteral("/elsewhere");
    view->OnDoubleClick();
    ASSERT_EQ(messages.Ids(), std::vector<int> { 64926 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(Root() + QStringLiteral("/dbl/bad.lab")));
    EXPECT_EQ(g_strLastTemplate, Root() + QStringLiteral("/dbl"));
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isEnabled());
}

// A double-click with the mouse on a label prints it in every list kind: the
// small icons and the list select the item's row as the details do.
TEST_F(FileViewTest, ADoubleClickOnALabelPrintsItInEveryListKind)
{
    const QString folder = MakeFolder(QStringLiteral("kinds"));
    const QString label = MakeFile(QStringLiteral("kinds/bad.lab"), "not a label");
    for (int kind : { 1, 2, 3 }) {
        SCOPED_TRACE(kind);
        auto frame = FrameAt(folder, kind);
        MessageRecorder messages;
        DoubleClick(*frame->FileView(), QStringLiteral("bad.lab"));
        // The designer was started with it, and did not open it.
        ASSERT_EQ(messages.Ids(), std::vector<int> { 64926 });
        EXPECT_TRUE(messages.Messages()[0].text.contains(label));
    }
}

TEST_F(FileViewTest, PreferencesChangeTheCellSizeOnlyOnOk)
{
    const QString folder = MakeFolder(QStringLiteral("prefs"));
    MakeFile(QStringLiteral("prefs/a.lab"));
    MakeFile(QStringLiteral("prefs/b.lab"));
    auto frame = FrameAt(folder, 0);
    CThumbList* pane = frame->FileView()->ThumbList();
    ASSERT_EQ(pane->GetCount(), 2);
    EXPECT_TRUE(frame->Command(32771)->isEnabled());

    int shownWidth = 0;
    CFileView::SetPreferenceRunner([&](CPreferenceDlg& dialog) {
        shownWidth = dialog.m_widthEdit->text().toInt();
        dialog.m_widthEdit->setText(QStringLiteral("300"));
        dialog.m_heightEdit->setText(QStringLiteral("90"));
        dialog.reject();
        return dialog.result();
    });
    ASSERT_TRUE(frame->SendCommand(32771));
    EXPECT_EQ(shownWidth, 128);
    EXPECT_EQ(g_cxThumb, 128);
    EXPECT_EQ(pane->GetAt(0).cell.Width(), 128);

    CFileView::SetPreferenceRunner([](CPreferenceDlg& dialog) {
        dialog.m_widthEdit->setText(QStringLiteral("300"));
        dialog.m_heightEdit->setText(QStringLiteral("90"));
        dialog.OnOK();
        return dialog.result();
    });
    ASSERT_TRUE(frame->SendCommand(32771));
    EXPECT_EQ(g_cxThumb, 300);
    EXPECT_EQ(g_cyThumb, 90);
    EXPECT_EQ(pane->GetAt(0).cell, CRect(13, 13, 313, 103));
}
}
