#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpSearchEngine>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <iostream>

#include "help/HelpBrowser.h"
#include "help/HelpCollection.h"
#include "help/HelpSystem.h"
#include "help/HelpWindow.h"
#include "platform/Help.h"
#include "tests/common/TestSupport.h"

namespace
{
QUrl Page(const char* name)
{
    return HelpCollection::DefaultTopic().resolved(QUrl(QLatin1String(name)));
}

class HelpSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { HelpSystem::Install(); }
    void TearDown() override
    {
        HelpSystem::Close();
        HelpCollection::SetProgramFolder(QString());
    }
};

// A window that answers F1 itself, as the dialogs with a help context do.
class AnsweringDialog : public QDialog
{
public:
    int answered = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F1)
            ++answered;
        else
            QDialog::keyPressEvent(event);
    }
};
}

TEST_F(HelpSystemTest, EveryRequestShowsTheDefaultTopicAndTheIndexCommandTheIndex)
{
    MessageRecorder messages;
    ShowHelp(98378);
    CHelpWindow* window = HelpSystem::Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Browser()->source(), HelpCollection::DefaultTopic());
    EXPECT_EQ(window->Browser()->documentTitle(), "Quorvane Help");
    // The page's style sheet came out of the help file too: the heading has its colour.
    EXPECT_EQ(window->Browser()->document()->begin().charFormat().foreground().color(), QColor(0x1b, 0x4f, 0x72));
    EXPECT_EQ(window->Tabs()->currentIndex(), CHelpWindow::kContentsTab);

    // Whatever the context and wherever the operator went, the same window
    // comes back at the same topic.
    window->Browser()->setSource(Page("start.html"));
    ASSERT_NE(window->Browser()->source(), HelpCollection::DefaultTopic());
    window->hide();
    ShowHelp(0);
    EXPECT_EQ(HelpSystem::Window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Browser()->source(), HelpCollection::DefaultTopic());

    window->Browser()->setSource(Page("start.html"));
    ShowHelpIndex();
    EXPECT_EQ(window->Tabs()->currentIndex(), CHelpWindow::kIndexTab);
    EXPECT_EQ(window->Browser()->source(), Page("start.html")) << "the index leaves the page where it was";
    EXPECT_TRUE(messages.Empty());

    HelpSystem::Close();
    EXPECT_EQ(HelpSystem::Window(), nullptr);
    ShowHelp(0);
    EXPECT_EQ(HelpSystem::Window(), nullptr) << "no handler after Close";
}

TEST_F(HelpSystemTest, FOneThatNoWindowAnswersOpensTheManualWhichTakesKeysBesideAModalDialog)
{
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    (new QHBoxLayout(&dialog))->addWidget(field);
    QString typed;
    QTimer::singleShot(0, &dialog, [&] {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_F1);
        CHelpWindow* window = HelpSystem::Window();
        if (!window)
            return dialog.reject();
        // The dialog is still open: keys typed into the manual's window must
        // reach it, as the window system delivers them.
        window->ShowIndex();
        for (const char letter : { 'g', 'r', 'i', 'd' })
            QTest::keyClick(window->windowHandle(), letter);
        typed = window->IndexFilter()->text();
        dialog.reject();
    });
    dialog.exec();
    ASSERT_NE(HelpSystem::Window(), nullptr);
    EXPECT_EQ(HelpSystem::Window()->Browser()->source(), HelpCollection::DefaultTopic());
    EXPECT_EQ(typed, QStringLiteral("grid")) << "the keys went to a blocked window";

    // A window that answers F1 itself keeps it.
    HelpSystem::Close();
    HelpSystem::Install();
    AnsweringDialog answering;
    answering.show();
    QTest::keyClick(&answering, Qt::Key_F1);
    EXPECT_EQ(answering.answered, 1);
    EXPECT_EQ(HelpSystem::Window(), nullptr);
    // Shift+F1 is no help request but the context help mode, even where a
    // window would take it for F1.
    QTest::keyClick(&answering, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(answering.answered, 1);
    EXPECT_TRUE(HelpSystem::InContextHelp());
    EXPECT_EQ(HelpSystem::Window(), nullptr);
}

// The file choosers are Qt's own dialog, whose list (the tree of the details
// view, the list of the list view) takes every key, F1 included, and asks for
// nothing. F1 there and a click on a file in the context help mode open the
// manual all the same, and the click chooses no file; after the mode, the
// same click chooses it.
TEST_F(HelpSystemTest, FOneAndAContextHelpClickOnAFileChoosersListOpenTheManualAndChooseNothing)
{
    std::vector<int> asked;
    SetHelpHandler([&asked](int context) { asked.push_back(context); });
    QTemporaryDir folder;
    for (const char* name : { "a.lbl", "b.lbl" })
        WriteFileBytes(folder.path(), QLatin1String(name), "x");
    for (const auto mode : { QFileDialog::Detail, QFileDialog::List }) {
        SCOPED_TRACE(mode == QFileDialog::Detail ? "details" : "list");
        asked.clear();
        QFileDialog chooser(nullptr, QStringLiteral("Open"), folder.path());
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setFileMode(QFileDialog::ExistingFile);
        chooser.setViewMode(mode);
        chooser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chooser));
        auto* files = chooser.findChild<QAbstractItemView*>(
            mode == QFileDialog::Detail ? QStringLiteral("treeView") : QStringLiteral("listView"));
        ASSERT_TRUE(files && files->isVisible());
        // The chooser lists the folder from a thread of its own, and sorts
        // the names it found a moment later: the rows are taken once they
        // stand in their order, and the file is followed wherever it goes.
        const auto name = [files](int row) {
            return files->model()->index(row, 0, files->rootIndex()).data().toString();
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return files->model()->rowCount(files->rootIndex()) == 2 && name(0) == QLatin1String("a.lbl")
                    && name(1) == QLatin1String("b.lbl");
            },
            60000));
        const QPersistentModelIndex file = files->model()->index(1, 0, files->rootIndex());
        // Where the file stands in the view once it is laid out there.
        QPoint onFile;
        const auto placed = [&] {
            onFile = files->visualRect(file).center();
            return files->viewport()->rect().contains(onFile) && files->indexAt(onFile) == file;
        };
        const auto chosen = [&] { return files->selectionModel()->isSelected(file); };
        ASSERT_TRUE(QTest::qWaitFor(placed, 60000));

        files->setFocus();
        QTest::keyClick(files, Qt::Key_F1);
        EXPECT_EQ(asked, std::vector<int> { 0 }) << "F1";

        QTest::keyClick(files, Qt::Key_F1, Qt::ShiftModifier);
        ASSERT_TRUE(HelpSystem::InContextHelp());
        ClickThroughWindow(files->viewport(), onFile);
        EXPECT_FALSE(HelpSystem::InContextHelp());
        EXPECT_EQ(asked, (std::vector<int> { 0, 0 })) << "the click";
        EXPECT_FALSE(chosen());
        EXPECT_TRUE(chooser.isVisible());

        ASSERT_TRUE(QTest::qWaitFor(placed, 60000));
        ClickThroughWindow(files->viewport(), onFile);
        EXPECT_TRUE(chosen()) << "the click after the mode is the list's";
        EXPECT_EQ(asked, (std::vector<int> { 0, 0 }));
    }
}

// A key typed in the context help mode other than Shift and F1 leaves the
// mode and does what it does: Enter presses the default button, a letter goes
// into the field, a shortcut runs; the next click is the control's again.
// Shift alone keeps the mode.
TEST_F(HelpSystemTest, AKeyOtherThanShiftOrFOneLeavesTheContextHelpModeAndActs)
{
    std::vector<int> asked;
    SetHelpHandler([&asked](int context) { asked.push_back(context); });
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    auto* box = new QCheckBox(QStringLiteral("Box"), &dialog);
    auto* send = new QPushButton(QStringLiteral("Send"), &dialog);
    send->setDefault(true);
    auto* layout = new QHBoxLayout(&dialog);
    for (QWidget* control : { static_cast<QWidget*>(field), static_cast<QWidget*>(box), static_cast<QWidget*>(send) })
        layout->addWidget(control);
    int sent = 0;
    QObject::connect(send, &QPushButton::clicked, [&sent] { ++sent; });
    auto* action = new QAction(&dialog);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    dialog.addAction(action);
    int ran = 0;
    QObject::connect(action, &QAction::triggered, [&ran] { ++ran; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> acted;
    } cases[] = {
        { "Enter", Qt::Key_Return, Qt::NoModifier, [&] { return sent == 1; } },
        { "a letter", Qt::Key_X, Qt::NoModifier, [&] { return field->text() == QLatin1String("x"); } },
        { "a shortcut", Qt::Key_K, Qt::ControlModifier, [&] { return ran == 1; } },
        { "Shift", Qt::Key_Shift, Qt::ShiftModifier, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sent = ran = 0;
        field->clear();
        asked.clear();
        field->setFocus();
        const bool ticked = box->isChecked();
        QTest::keyClick(field, Qt::Key_F1, Qt::ShiftModifier);
        ASSERT_TRUE(HelpSystem::InContextHelp());
        QTest::keyClick(field, c.key, c.modifiers);
        const bool leaves = c.acted != nullptr;
        EXPECT_EQ(HelpSystem::InContextHelp(), !leaves);
        if (leaves) {
            EXPECT_TRUE(c.acted()) << "the key did nothing";
        }
        ClickThroughWindow(box, QPoint(8, box->height() / 2));
        EXPECT_FALSE(HelpSystem::InContextHelp());
        EXPECT_EQ(box->isChecked(), leaves ? !ticked : ticked);
        EXPECT_EQ(asked, leaves ? std::vector<int> {} : std::vector<int> { 0 });
    }
}

// Asked from a dialog near the corner of the screen, the manual opens whole
// within the screen; its Search tab puts the cursor in its field, and Esc
// closes it.
TEST_F(HelpSystemTest, ManualFromADialogStaysOnTheScreenSearchesAtOnceAndClosesWithEsc)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    auto* field = new QLineEdit(&dialog);
    (new QHBoxLayout(&dialog))->addWidget(field);
    dialog.move(room.right() - 120, room.bottom() - 80);
    QRect placed;
    bool searching = false;
    bool closed = false;
    QTimer::singleShot(0, &dialog, [&] {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_F1);
        CHelpWindow* window = HelpSystem::Window();
        if (!window)
            return dialog.reject();
        placed = window->frameGeometry();
        window->Tabs()->setCurrentIndex(CHelpWindow::kSearchTab);
        // The field takes words once the manual's index is built, on a
        // thread of the help engine.
        EXPECT_TRUE(
            QTest::qWaitFor([window] { return window->SearchField() && window->SearchField()->isEnabled(); }, 120000));
        searching = window->SearchField() && window->focusWidget() == window->SearchField();
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        closed = !window->isVisible();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(room.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                       << placed.height();
    EXPECT_TRUE(searching) << "the search field has the cursor";
    EXPECT_TRUE(closed);
}

// The program's Exit key (Ctrl+Q) in the manual's window runs the Exit of
// the program's main window, whatever that asks first; while a dialog holds
// the program it does nothing, as in the program's own window.
TEST_F(HelpSystemTest, CtrlQInTheManualRunsTheProgramsExit)
{
    QMainWindow program;
    auto* exit = new QAction(&program);
    exit->setData(57665);
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    program.addAction(exit);
    int exits = 0;
    QObject::connect(exit, &QAction::triggered, &program, [&exits] { ++exits; });
    program.show();
    // The cursor in the index's field, which takes typing.
    ShowHelpIndex();
    CHelpWindow* window = HelpSystem::Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_EQ(window->focusWidget(), window->IndexFilter());
    QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(window->IndexFilter()->text().isEmpty());

    QDialog dialog(&program);
    auto* field = new QLineEdit(&dialog);
    (new QHBoxLayout(&dialog))->addWidget(field);
    bool typed = false;
    QTimer::singleShot(0, &dialog, [&] {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_F1);
        window->activateWindow();
        typed = QTest::qWaitForWindowActive(window);
        QTest::keyClick(window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(typed);
    EXPECT_EQ(exits, 1);
}

TEST_F(HelpSystemTest, SearchFindsThePageOfAWord)
{
    ShowHelp(0);
    CHelpWindow* window = HelpSystem::Window();
    ASSERT_NE(window, nullptr);
    QHelpSearchEngine* search = window->Engine()->searchEngine();
    QSignalSpy indexed(search, &QHelpSearchEngine::indexingFinished);
    // The index is built on the engine's thread once the manual is read: a
    // search before it is complete finds nothing, and is asked again.
    QList<QUrl> found;
    for (int attempt = 0; attempt < 3 && found.isEmpty(); ++attempt) {
        QSignalSpy searched(search, &QHelpSearchEngine::searchingFinished);
        window->Search(QStringLiteral("lpadmin"));
        ASSERT_TRUE(searched.wait(10000));
        for (const QHelpSearchResult& result : search->searchResults(0, search->searchResultCount()))
            found << result.url();
        if (found.isEmpty() && indexed.isEmpty())
            indexed.wait(20000);
    }
    EXPECT_TRUE(found.contains(Page("printing.html"))) << found.size();
    EXPECT_EQ(window->Tabs()->currentIndex(), CHelpWindow::kSearchTab);
}

TEST_F(HelpSystemTest, AMissingManualIsReportedAtEveryRequest)
{
    QTemporaryDir empty;
    HelpCollection::SetProgramFolder(empty.path());
    MessageRecorder messages;
    ShowHelp(0);
    ShowHelpIndex();
    EXPECT_EQ(messages.Ids(), (std::vector<int> { 64953, 64953 }));
    ASSERT_FALSE(messages.Empty());
    EXPECT_TRUE(messages.Messages()[0].text.contains(QDir::toNativeSeparators(empty.filePath("Quorvane.qch"))))
        << messages.Messages()[0].text.toStdString();
    EXPECT_EQ(HelpSystem::Window(), nullptr);
}

TEST(HelpCollectionTest, TheCollectionOpenedIsACacheCopyMadeAgainWhenTheProgramsFilesChange)
{
    QTemporaryDir program;
    for (const char* name : { "Quorvane.qch", "Quorvane.qhc" })
        ASSERT_TRUE(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name)),
            program.filePath(QLatin1String(name))));
    HelpCollection::SetProgramFolder(program.path());
    QString error;
    const QString copy = HelpCollection::Prepare(&error);
    ASSERT_FALSE(copy.isEmpty()) << error.toStdString();
    EXPECT_TRUE(copy.startsWith(HelpCollection::CacheFolder()));
    {
        QHelpEngineCore engine(copy);
        ASSERT_TRUE(engine.setupData());
        EXPECT_EQ(
            engine.documentationFileName(QLatin1String(HelpCollection::kNamespace)), program.filePath("Quorvane.qch"));
    }
    // What the engine left beside the copy (its search index) stays while the
    // program's files are the same, and goes with a copy made afresh.
    const QString leftover = QDir(HelpCollection::CacheFolder()).filePath("leftover");
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(HelpCollection::Prepare(&error), copy);
    EXPECT_TRUE(QFile::exists(leftover));
    QFile help(program.filePath("Quorvane.qch"));
    ASSERT_TRUE(help.open(QIODevice::ReadWrite));
    ASSERT_TRUE(help.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    help.close();
    EXPECT_EQ(HelpCollection::Prepare(&error), copy);
    EXPECT_FALSE(QFile::exists(leftover));
    HelpCollection::SetProgramFolder(QString());
}

TEST(HelpCollectionTest, WhatStandsInPlaceOfTheCacheFolderIsReplacedAndNothingIsReachedThroughALink)
{
    QTemporaryDir program;
    for (const char* name : { "Quorvane.qch", "Quorvane.qhc" })
        ASSERT_TRUE(QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(name)),
            program.filePath(QLatin1String(name))));
    HelpCollection::SetProgramFolder(program.path());
    const QString cache = HelpCollection::CacheFolder();
    const QByteArray cachePath = QFile::encodeName(cache);
    // What is not the cache's: a folder with files, one of them named as the
    // cache's own, that a link may point at.
    QTemporaryDir elsewhere;
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath(QStringLiteral("inner")));
    for (const char* name : { "precious.txt", "inner/precious.txt", "stamp", "Quorvane.qhc" })
        ASSERT_TRUE(write(elsewhere.filePath(QLatin1String(name)), "keep me"));
    const QStringList kept = FolderListing(elsewhere.path());
    const bool root = geteuid() == 0;

    const struct {
        const char* what;
        std::function<bool()> make;
        bool needsRoot;
    } cases[] = {
        { "a link to a folder with files", [&] { return QFile::link(elsewhere.path(), cache); }, false },
        { "a link to nowhere", [&] { return QFile::link(elsewhere.filePath("gone"), cache); }, false },
        { "a plain file", [&] { return write(cache, "not a folder"); }, false },
        { "an own folder holding links to a folder and a file",
            [&] {
                return QDir().mkpath(cache) && QFile::link(elsewhere.path(), cache + QStringLiteral("/folder"))
                    && QFile::link(elsewhere.filePath("precious.txt"), cache + QStringLiteral("/file"));
            },
            false },
        { "a folder of another user holding a link",
            [&] {
                return QDir().mkpath(cache) && QFile::link(elsewhere.path(), cache + QStringLiteral("/folder"))
                    && write(cache + QStringLiteral("/theirs"), "x") && chown(cachePath.constData(), 4242, 4242) == 0;
            },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) {
            std::cout << "skipped without the right to give a folder away: " << c.what << '\n';
            continue;
        }
        // Start from nothing, never through a link.
        if (QFileInfo(cache).isSymLink() || QFileInfo(cache).isFile())
            ASSERT_TRUE(QFile::remove(cache));
        else
            QDir(cache).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(cache).absolutePath()));
        ASSERT_TRUE(c.make());

        QString error;
        const QString copy = HelpCollection::Prepare(&error);
        ASSERT_FALSE(copy.isEmpty()) << error.toStdString();
        const QFileInfo folder(cache);
        EXPECT_FALSE(folder.isSymLink());
        EXPECT_TRUE(folder.isDir());
        EXPECT_EQ(folder.ownerId(), geteuid());
        EXPECT_EQ(FolderListing(cache), (QStringList { "Quorvane.qhc", "stamp" }));
        EXPECT_EQ(FolderListing(elsewhere.path()), kept);
        for (const char* name : { "precious.txt", "inner/precious.txt", "stamp", "Quorvane.qhc" })
            EXPECT_EQ(ReadFileBytes(elsewhere.filePath(QLatin1String(name))), "keep me") << name;
        // The copy opens, and names the program's manual.
        QHelpEngineCore engine(copy);
        ASSERT_TRUE(engine.setupData());
        EXPECT_EQ(
            engine.documentationFileName(QLatin1String(HelpCollection::kNamespace)), program.filePath("Quorvane.qch"));
    }
    HelpCollection::SetProgramFolder(QString());
}
