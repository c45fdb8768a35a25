#include "app/ui/LabelSelection.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/core/Preferences.h"
#include "app/core/ThumbnailArray.h"
#include "app/ui/ListCtrlEx.h"
#include "app/ui/ThumbList.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "platform/ThumbListLoader.h"
#include "tests/common/InflatingPng.h"
#include "tests/common/ReadGate.h"
#include "tests/common/TestSupport.h"

namespace
{
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void SetWriteTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

void Press(QWidget* widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

class LabelSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        FreeThumbnailArray(g_ThumbnailArray);
        for (const char* key : { "ViewMode", "SortMode", "ColWidth0", "ColWidth1", "ColWidth2" })
            Profile::RemoveKey(QStringLiteral("Settings"), QString::fromLatin1(key));
        Profile::RemoveKey(QStringLiteral("paths"), QStringLiteral("LastTemplate"));
    }
    void TearDown() override
    {
        FreeThumbnailArray(g_ThumbnailArray);
        ResetLabelState();
    }
    QString Path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // A label of that many bytes written that many minutes ago.
    QString Label(const QString& name, int bytes, int minutesAgo)
    {
        const QString path = Path(name);
        WriteBytes(path, QByteArray(bytes, 'x'));
        SetWriteTime(path, m_now.addSecs(-60 * minutesAgo));
        return path;
    }
    // The dialog on the screen, its first fill done.
    void Open(LabelSelection& dialog, const QString& folder)
    {
        dialog.SetFolder(folder);
        dialog.show();
        dialog.OnTimer();
    }
    static QStringList Names(const QStringList& paths)
    {
        QStringList names;
        for (const QString& path : paths)
            names << QFileInfo(path).fileName();
        return names;
    }

    QTemporaryDir m_dir;
    const QDateTime m_now = QDateTime::currentDateTime().addSecs(-3600);
};
}

TEST_F(LabelSelectionTest, OpensWithTheProfilesModesAndFillsAfterItIsShown)
{
    Label(QStringLiteral("a.labz"), 10, 1);
    Profile::WriteInt(QStringLiteral("Settings"), QStringLiteral("ViewMode"), 7);
    Profile::WriteInt(QStringLiteral("Settings"), QStringLiteral("SortMode"), 6);
    Profile::WriteInt(QStringLiteral("Settings"), QStringLiteral("ColWidth1"), 77);
    g_ThumbX = 100;
    g_ThumbY = 90;
    LabelSelection dialog;
    EXPECT_EQ(dialog.GetViewMode(), 3) << "the low two bits";
    EXPECT_EQ(dialog.GetSortMode(), 6);
    dialog.SetFolder(m_dir.path());
    // From the showing on, which starts the first fill's wait: a loaded
    // machine may hold the test back for a while after it.
    QElapsedTimer waited;
    waited.start();
    dialog.show();
    EXPECT_EQ(g_cxThumb, 100);
    EXPECT_EQ(g_cyThumb, 90);
    EXPECT_EQ(dialog.ListCtrl()->columnCount(), 3);
    EXPECT_EQ(dialog.ListCtrl()->headerItem()->text(0), LoadResString(63019));
    EXPECT_EQ(dialog.ListCtrl()->headerItem()->text(1), LoadResString(63017));
    EXPECT_EQ(dialog.ListCtrl()->headerItem()->text(2), LoadResString(63156));
    EXPECT_EQ(dialog.ListCtrl()->columnWidth(1), 77);
    EXPECT_EQ(dialog.ListCtrl()->columnWidth(2), 100);
    EXPECT_EQ(dialog.ListCtrl()->GetItemCount(), 0) << "nothing before the timer";
    while (dialog.CountLabel()->text().isEmpty() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_GE(waited.elapsed(), 250);
    EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(dialog.ListCtrl()->GetItemText(0, 0), QStringLiteral("a.labz"));
    EXPECT_EQ(dialog.ListCtrl()->GetItemText(0, 1), QStringLiteral("1KB"));
    EXPECT_EQ(dialog.ListCtrl()->GetItemText(0, 2), m_now.addSecs(-60).toString(QStringLiteral("dd/MM/yy HH:mm")));
    EXPECT_EQ(g_ThumbnailArray.m_folder, m_dir.path());
    for (const char* id : { "1149", "1150", "1154", "1155" })
        EXPECT_FALSE(dialog.findChild<QToolButton*>(QString::fromLatin1(id))->icon().isNull()) << id;
}

TEST_F(LabelSelectionTest, HeaderClicksSortByDateBothWaysThenBySize)
{
    Label(QStringLiteral("middle.labz"), 3000, 20);
    Label(QStringLiteral("newest.labz"), 2000, 10);
    Label(QStringLiteral("oldest.labz"), 1000, 30);
    LabelSelection dialog;
    Open(dialog, m_dir.path());
    dialog.SetViewMode(LabelSelection::kDetails);
    EXPECT_EQ(Names(dialog.ListedPaths()), (QStringList { "middle.labz", "newest.labz", "oldest.labz" }));

    QHeaderView* header = dialog.ListCtrl()->header();
    emit header->sectionClicked(2);
    EXPECT_EQ(Names(dialog.ListedPaths()), (QStringList { "newest.labz", "middle.labz", "oldest.labz" }));
    emit header->sectionClicked(2);
    EXPECT_EQ(dialog.GetSortMode(), 2 | LabelSelection::kSortReversed);
    EXPECT_EQ(Names(dialog.ListedPaths()), (QStringList { "oldest.labz", "middle.labz", "newest.labz" }));
    emit header->sectionClicked(1);
    EXPECT_EQ(dialog.GetSortMode(), 1);
    EXPECT_EQ(Names(dialog.ListedPaths()), (QStringList { "oldest.labz", "newest.labz", "middle.labz" }));
    emit header->sectionClicked(0);
    emit header->sectionClicked(0);
    EXPECT_EQ(Names(dialog.ListedPaths()), (QStringList { "oldest.labz", "newest.labz", "middle.labz" }));
}

TEST_F(LabelSelectionTest, EqualDatesSortTheSameWayEveryTime)
{
    for (const char* name : { "b.labz", "c.labz", "a.labz", "B2.labz" })
        Label(QString::fromLatin1(name), 100, 5);
    LabelSelection dialog;
    Open(dialog, m_dir.path());
    dialog.SetViewMode(LabelSelection::kDetails);
    emit dialog.ListCtrl()->header()->sectionClicked(2);
    const QStringList first = Names(dialog.ListedPaths());
    EXPECT_EQ(first, (QStringList { "a.labz", "b.labz", "B2.labz", "c.labz" }));
    for (int i = 0; i < 3; ++i) {
        dialog.SetViewMode(LabelSelection::kThumbnails);
        dialog.SetViewMode(LabelSelection::kDetails);
        EXPECT_EQ(Names(dialog.ListedPaths()), first);
    }
    const qlonglong a = 0, b = 1;
    ASSERT_EQ(QFileInfo(g_ThumbnailArray.GetAt(int(a))->path).fileName(), QStringLiteral("a.labz"));
    EXPECT_LT(LabelSelection::CompareItems(a, b, 2), 0);
    EXPECT_GT(LabelSelection::CompareItems(b, a, 2), 0);
    EXPECT_GT(LabelSelection::CompareItems(a, b, 2 | LabelSelection::kSortReversed), 0);
    EXPECT_EQ(LabelSelection::CompareItems(a, a, 2), 0);
}

TEST_F(LabelSelectionTest, AFolderWithoutLabelsCountsZeroInEveryView)
{
    WriteBytes(Path("notes.txt"), "x");
    LabelSelection dialog;
    Open(dialog, m_dir.path());
    for (int mode : { 1, 2, 3, 0, 2 }) {
        dialog.SetViewMode(mode);
        EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("0")) << mode;
    }
    EXPECT_EQ(dialog.ListCtrl()->GetItemCount(), 0);
}

TEST_F(LabelSelectionTest, TheFolderBoxOpensATypedFolderOrRevertsWithAMessage)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("sub"));
    Label(QStringLiteral("sub/one.labz"), 10, 1);
    Label(QStringLiteral("top.labz"), 10, 1);
    LabelSelection dialog;
    Open(dialog, m_dir.path());
    EXPECT_TRUE(dialog.findChild<QToolButton*>(QStringLiteral("1147"))->isEnabled());
    dialog.FolderEdit()->setFocus();
    dialog.FolderEdit()->setText(Path("sub") + QStringLiteral("//"));
    MessageRecorder messages;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.FolderEdit(), &enter);
    EXPECT_TRUE(messages.Empty());
    EXPECT_TRUE(dialog.isVisible()) << "Enter in the folder box only changes the folder";
    EXPECT_EQ(dialog.GetFolder(), Path("sub"));
    EXPECT_EQ(dialog.FolderEdit()->text(), Path("sub"));
    EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("1"));

    // The filled thumbnails took the focus.
    dialog.FolderEdit()->setFocus();
    dialog.FolderEdit()->setText(Path("missing"));
    dialog.accept();
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63186 });
    EXPECT_TRUE(messages.Messages()[0].text.contains(Path("missing")));
    EXPECT_EQ(dialog.FolderEdit()->text(), Path("sub"));
    EXPECT_EQ(dialog.GetFolder(), Path("sub"));
    EXPECT_TRUE(dialog.isVisible());

    dialog.OnUp();
    EXPECT_EQ(dialog.GetFolder(), m_dir.path());
    EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("1"));
    dialog.ChangeFolder(QStringLiteral("/"));
    EXPECT_FALSE(dialog.findChild<QToolButton*>(QStringLiteral("1147"))->isEnabled());
}

TEST_F(LabelSelectionTest, ColumnWidthsAreStoredOnlyFromTheDetailsView)
{
    {
        LabelSelection dialog;
        Open(dialog, m_dir.path());
        dialog.SetViewMode(LabelSelection::kDetails);
        dialog.ListCtrl()->setColumnWidth(0, 140);
        dialog.ListCtrl()->setColumnWidth(1, 60);
        dialog.ListCtrl()->setColumnWidth(2, 150);
        dialog.close();
    }
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Settings"), QStringLiteral("ColWidth0"), 0), 140);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Settings"), QStringLiteral("ColWidth1"), 0), 60);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Settings"), QStringLiteral("ColWidth2"), 0), 150);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Settings"), QStringLiteral("ViewMode"), 0), 3);
    {
        LabelSelection dialog;
        Open(dialog, m_dir.path());
        EXPECT_EQ(dialog.ListCtrl()->columnWidth(0), 140);
        dialog.SetViewMode(LabelSelection::kList);
        dialog.ListCtrl()->setColumnWidth(0, 20);
        emit dialog.ListCtrl()->header()->sectionClicked(1);
        dialog.close();
    }
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Settings"), QStringLiteral("ColWidth0"), 0), 140);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Settings"), QStringLiteral("ViewMode"), 0), 2);
    EXPECT_EQ(Profile::GetInt(QStringLiteral("Settings"), QStringLiteral("SortMode"), 0), 1);
    EXPECT_EQ(Profile::GetString(QStringLiteral("paths"), QStringLiteral("LastTemplate")), m_dir.path());
}

TEST_F(LabelSelectionTest, TheBrowseButtonTakesALabelOrItsFolder)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("sub"));
    const QString label = Label(QStringLiteral("sub/one.labz"), 10, 1);
    Label(QStringLiteral("sub/two.labz"), 10, 1);
    const auto choose = [](const QString& path) {
        QTimer::singleShot(0, [path] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(files, nullptr);
            EXPECT_EQ(files->windowTitle(), QStringLiteral("Select a label or a directory with label(s)"));
            EXPECT_EQ(files->nameFilters(), QStringList { QStringLiteral("Quorvane Files (*.lab*)") });
            files->selectFile(path);
            static_cast<QDialog*>(files)->accept();
        });
    };
    for (int answer : { IDNO, IDYES }) {
        LabelSelection dialog;
        Open(dialog, m_dir.path());
        MessageRecorder messages;
        messages.Answer(answer);
        choose(label);
        dialog.OnBrowse();
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].text,
            QStringLiteral("File Path:\n%1\nA label file is selected instead of a directory.\nClick Yes to load the "
                           "label, No to view to the labels within the label's directory.")
                .arg(label));
        EXPECT_EQ(messages.Messages()[0].type & MB_TYPEMASK, unsigned(MB_YESNO));
        EXPECT_EQ(dialog.GetFolder(), Path("sub"));
        EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("2"));
        if (answer == IDYES) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.GetResultPath(), label);
        } else {
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_TRUE(dialog.GetResultPath().isEmpty());
        }
    }

    // Confirming the offered name picks the folder it stands in, without a question.
    LabelSelection dialog;
    Open(dialog, Path("sub"));
    MessageRecorder messages;
    choose(m_dir.path() + QStringLiteral("/selection"));
    dialog.OnBrowse();
    EXPECT_TRUE(messages.Empty());
    EXPECT_EQ(dialog.GetFolder(), m_dir.path());
}

TEST_F(LabelSelectionTest, AClickOnAThumbnailOrADoubleClickInTheListEndsWithThatLabel)
{
    Label(QStringLiteral("a.labz"), 10, 1);
    const QString b = Label(QStringLiteral("b.labz"), 10, 1);
    {
        LabelSelection dialog;
        Open(dialog, m_dir.path());
        ASSERT_EQ(dialog.GetViewMode(), LabelSelection::kThumbnails);
        EXPECT_TRUE(dialog.ThumbList()->isVisible());
        EXPECT_FALSE(dialog.ListCtrl()->isVisible());
        Press(dialog.ThumbList()->viewport(), QPoint(5, 5));
        EXPECT_TRUE(dialog.isVisible());
        const CRect cell = g_ThumbnailArray.GetAt(1)->cell;
        Press(dialog.ThumbList()->viewport(), QPoint(cell.left + 20, cell.top + 20));
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetResultPath(), b);
    }
    {
        LabelSelection dialog;
        Open(dialog, m_dir.path());
        dialog.SetViewMode(LabelSelection::kSmallIcons);
        EXPECT_TRUE(dialog.IconView()->isVisible());
        EXPECT_EQ(dialog.IconView()->model()->rowCount(), 2);
        const QModelIndex second = dialog.IconView()->model()->index(1, 0);
        EXPECT_EQ(second.data().toString(), QStringLiteral("b.labz"));
        emit dialog.IconView()->doubleClicked(second);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetResultPath(), b);
    }
    {
        // OK in a list view takes the selected label.
        LabelSelection dialog;
        Open(dialog, m_dir.path());
        dialog.SetViewMode(LabelSelection::kDetails);
        dialog.ListCtrl()->SelectItem(1);
        dialog.ListCtrl()->setFocus();
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetResultPath(), b);
    }
}

TEST_F(LabelSelectionTest, TheWheelOverTheThumbnailsScrollsALineANotch)
{
    for (int i = 0; i < 20; ++i)
        Label(QStringLiteral("label%1.labz").arg(i), 10, 1);
    LabelSelection dialog;
    Open(dialog, m_dir.path());
    QCoreApplication::processEvents();
    QScrollBar* bar = dialog.ThumbList()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    const int line = bar->maximum() / 20;
    QWidget* viewport = dialog.ThumbList()->viewport();
    const auto wheel = [viewport](int delta) {
        QWheelEvent event(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    };
    wheel(-120);
    EXPECT_EQ(bar->value(), line);
    wheel(-120);
    EXPECT_EQ(bar->value(), 2 * line);
    wheel(120);
    EXPECT_EQ(bar->value(), line);
}

TEST_F(LabelSelectionTest, TheGridShowsAndCancelsAtOnceWhileItsPicturesAreStillRead)
{
    // Thumbnails whose image data inflates to 64 MB past their 8 rows, each
    // read held at the gate besides.
    for (const char* name : { "a.labz", "b.labz" })
        WriteBytes(LabelThumbnailPath(Label(QString::fromLatin1(name), 10, 1)), InflatingPng(64LL << 20));
    const auto gate = ReadGate::Shut();
    {
        LabelSelection dialog;
        dialog.SetFolder(m_dir.path());
        dialog.ThumbList()->Loader().SetReader(ReadGate::Reader(gate));
        QTimer::singleShot(0, &dialog, [&dialog, gate] {
            // The first fill, as its timer makes it.
            dialog.OnTimer();
            EXPECT_TRUE(gate->WaitForEntered(1));
            EXPECT_TRUE(dialog.ThumbList()->isVisible());
            EXPECT_EQ(dialog.CountLabel()->text(), QStringLiteral("2"));
            EXPECT_EQ(dialog.ThumbList()->ReadingCount(), 2);
            dialog.ThumbList()->viewport()->grab();
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Closed and gone with its reads still held.
    EXPECT_EQ(gate->Left(), 0);
    for (int i = 0; i < g_ThumbnailArray.GetSize(); ++i)
        EXPECT_FALSE(g_ThumbnailArray.GetAt(i)->reading) << i;
    EXPECT_TRUE(gate->ReleaseAndDrain());
}
