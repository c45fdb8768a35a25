// What an open changes of a label, and what the question at closing does
// with it: a file located elsewhere is a change that Exit offers to save,
// and the saved file names the new place; a data source that the label
// opened without is no change by itself, and where a save would drop it the
// question says so and its default button keeps the file as it was.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "database/DatabaseLink.h"
#include "design/DesignView.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/MissingFile.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "model/Text.h"
#include "platform/Archive.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "tests/common/TestSupport.h"
#include "variables/DataTree.h"

namespace
{
const QString kSaveQuestionResources = QStringLiteral(QUORVANE_TEST_RCC);

// A text as the label file stores it.
QByteArray SavedText(const QString& text)
{
    CArchive ar;
    ar.WriteString(text);
    return ar.Buffer();
}

void MakePartsFile(const QString& path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("savequestion"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* sql : { "CREATE TABLE Parts (Article VARCHAR(20) PRIMARY KEY, Name VARCHAR(40))",
                 "INSERT INTO Parts VALUES ('B-2', 'Bolt')" })
            ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("savequestion"));
}

// The part the label asks for leaves the file: its query yields no record.
void EmptyPartsTable(const QString& path)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("savequestion"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM Parts")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("savequestion"));
}

class SaveQuestionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
        tagPAPERINFO stock = CPaper::BuiltInStock();
        g_Paper.Add(stock);
        g_Paper.Select(stock.name);
    }
    void TearDown() override
    {
        SetMissingFileSearch(nullptr);
        ResetLabelState();
        QFile::remove(Profile::FilePath(QStringLiteral("Quorvane")));
    }

public:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Writes the label, built by the call, and clears it from memory.
    QString SaveLabel(const QString& name, const std::function<void()>& build)
    {
        CSignData document;
        document.OnNewDocument();
        build();
        g_DataTree.Rebuild();
        const QString path = Path(name);
        EXPECT_TRUE(document.DoSave(path));
        document.OnNewDocument();
        return path;
    }
    // A label whose article comes from the data file's part B-2, beside a
    // fixed text.
    QString SaveLinkedLabel(const QString& data)
    {
        return SaveLabel(QStringLiteral("linked.labz"), [&data] {
            g_DatabaseLink.SetKind(kSourceKindAccess);
            ASSERT_TRUE(g_DatabaseLink.Connect(data, true));
            ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("Parts")));
            g_DatabaseLink.m_sql = QStringLiteral("[Article] = 'B-2'");
            g_DatabaseLink.m_mode = 0;
            auto* article = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
            article->SetName(QStringLiteral("Article"));
            article->SetDataSource(kSourceDatabase, QStringLiteral("Name"));
            auto* fixed = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
            fixed->m_origin = QPoint(100, 300);
            fixed->SetText(nullptr, QStringLiteral("Crate"));
        });
    }

protected:
    QTemporaryDir m_dir;
};
} // namespace

// A picture, a data file or the stock's background picture that is not where
// the label says, located elsewhere: the label opens changed, Exit asks to
// save it (Yes the default), and the file then names the new place.
TEST_F(SaveQuestionTest, AFileLocatedAtTheOpenIsSavedAtExit)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("old")) && QDir(m_dir.path()).mkpath(QStringLiteral("new")));
    const auto picture = [this](const QString& name) {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::black);
        EXPECT_TRUE(image.save(Path(name)));
        return Path(name);
    };
    const struct {
        const char* what;
        const char* file;
        std::function<QString(SaveQuestionTest&, const QString&)> save;
    } cases[] = {
        { "picture", "logo.png",
            [](SaveQuestionTest& t, const QString& file) {
                return t.SaveLabel(QStringLiteral("picture.labz"), [&file] {
                    auto* image = new CImage;
                    ASSERT_TRUE(image->LoadFromFile(nullptr, file, 0, false));
                    image->m_designPath = file;
                    g_ElementList.AddElement(image);
                });
            } },
        { "data file", "parts.db",
            [](SaveQuestionTest& t, const QString& file) { return t.SaveLinkedLabel(file); } },
        { "stock background", "back.png",
            [](SaveQuestionTest& t, const QString& file) {
                tagPAPERINFO stock = CPaper::BuiltInStock();
                stock.name = QStringLiteral("Shelf with a background");
                stock.backgroundImage = file;
                g_Paper.Add(stock);
                g_Paper.Select(stock.name);
                return t.SaveLabel(QStringLiteral("background.labz"), [] {});
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QString::fromLatin1(c.file);
        const QString before = QStringLiteral("old/") + name;
        if (name.endsWith(QLatin1String(".db")))
            MakePartsFile(Path(before));
        else
            picture(before);
        const QString label = c.save(*this, Path(before));
        ASSERT_FALSE(label.isEmpty());
        const QString after = Path(QStringLiteral("new/") + name);
        ASSERT_TRUE(QFile::rename(Path(before), after));
        ASSERT_TRUE(ReadFileBytes(label).contains(SavedText(Path(before))));

        QStringList searched;
        SetMissingFileSearch([&](const QString& missing, GivingUp) {
            searched << missing;
            return after;
        });
        MessageRecorder messages;
        {
            CQuorvaneApp app;
            ASSERT_TRUE(app.InitInstance({ label }, kSaveQuestionResources));
            EXPECT_EQ(searched, QStringList { Path(before) });
            EXPECT_EQ(app.GetDocument().GetPathName(), label);
            EXPECT_TRUE(app.GetDocument().IsModified()) << "the label does not count as changed";
            EXPECT_TRUE(app.GetMainFrame()->isWindowModified());
            messages.Clear();
            // Exit: the question, answered with its default button.
            ASSERT_TRUE(app.GetMainFrame()->SendCommand(57665));
            ASSERT_EQ(messages.Messages().size(), 1u);
            EXPECT_EQ(messages.Messages()[0].text, FormatResString(61711, { QFileInfo(label).completeBaseName() }));
            EXPECT_EQ(messages.Messages()[0].type, unsigned(MB_YESNOCANCEL | MB_ICONWARNING));
            EXPECT_EQ(DefaultMessageAnswer(messages.Messages()[0].type), IDYES);
            EXPECT_FALSE(app.GetMainFrame()->isVisible());
            app.ExitInstance();
        }
        const QByteArray saved = ReadFileBytes(label);
        EXPECT_TRUE(saved.contains(SavedText(after))) << "the new place is not in the file";
        EXPECT_FALSE(saved.contains(SavedText(Path(before))));
        // Opened again, the label finds its file and asks nothing.
        SetMissingFileSearch([&](const QString& missing, GivingUp) {
            searched << missing;
            return QString();
        });
        searched.clear();
        CSignData reread;
        EXPECT_TRUE(reread.OnOpenDocument(label));
        EXPECT_TRUE(searched.isEmpty());
        EXPECT_FALSE(reread.IsModified());
        SetMissingFileSearch(nullptr);
        ResetLabelState();
    }
}

// A label whose data source no longer opens, opened without it: closing it
// unchanged asks nothing and leaves the file as it was. Changed, closing asks
// in words that name the source a save would drop, No its default: the
// default (one Return) and No keep the file, Cancel keeps the window, Yes
// stores the label without its source.
TEST_F(SaveQuestionTest, ALabelOpenedWithoutItsDataSourceIsNotSavedWithoutItByOneReturn)
{
    const QString data = Path(QStringLiteral("parts.db"));
    MakePartsFile(data);
    const QString label = SaveLinkedLabel(data);
    ASSERT_FALSE(label.isEmpty());
    const QByteArray original = ReadFileBytes(label);
    ASSERT_NO_FATAL_FAILURE(EmptyPartsTable(data));

    const struct {
        const char* name;
        bool change;
        int answer; // 0: the default button
        bool closes;
        bool savedWithoutSource;
    } cases[] = {
        { "unchanged", false, 0, true, false },
        { "changed, the default", true, 0, true, false },
        { "changed, No", true, IDNO, true, false },
        { "changed, Cancel", true, IDCANCEL, false, false },
        { "changed, Yes", true, IDYES, true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(label));
        QFile restored(label);
        ASSERT_TRUE(restored.open(QIODevice::WriteOnly) && restored.write(original) == original.size());
        restored.close();
        MessageRecorder messages;
        CQuorvaneApp app;
        ASSERT_TRUE(app.InitInstance({ label }, kSaveQuestionResources));
        ASSERT_FALSE(messages.Empty());
        ASSERT_EQ(messages.Ids().back(), 63063) << "the label opened without asking";
        EXPECT_EQ(app.GetDocument().GetPathName(), label);
        EXPECT_FALSE(app.GetDocument().IsModified()) << "going without the source counts as a change";
        EXPECT_FALSE(app.GetMainFrame()->isWindowModified());
        CMainFrame* frame = app.GetMainFrame();
        if (c.change) {
            // The operator selects all and moves it with the keys.
            CDesignView* canvas = frame->GetDesignView();
            frame->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
            canvas->setFocus();
            ASSERT_TRUE(frame->SendCommand(57642));
            QTest::keyClick(canvas, Qt::Key_Right);
            ASSERT_TRUE(app.GetDocument().IsModified());
        }
        messages.Clear();
        if (c.answer)
            messages.Answer(c.answer);
        ASSERT_TRUE(frame->SendCommand(57665));
        if (!c.change) {
            EXPECT_TRUE(messages.Empty()) << messages.Messages()[0].text.toStdString();
        } else {
            ASSERT_EQ(messages.Ids(), std::vector<int> { 63945 });
            const MessageRequest& question = messages.Messages()[0];
            EXPECT_EQ(question.text,
                FormatResString(63945, { QStringLiteral("linked"), FormatResString(63946, { data }) }));
            EXPECT_EQ(question.type, unsigned(MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2));
            EXPECT_EQ(DefaultMessageAnswer(question.type), IDNO);
        }
        EXPECT_EQ(frame->isVisible(), !c.closes);
        app.ExitInstance();
        const QByteArray after = ReadFileBytes(label);
        if (!c.savedWithoutSource) {
            EXPECT_EQ(after, original);
            continue;
        }
        EXPECT_NE(after, original);
        EXPECT_FALSE(after.contains(SavedText(data))) << "the saved label still names its source";
        CSignData reread;
        MessageRecorder quiet;
        ASSERT_TRUE(reread.OnOpenDocument(label));
        EXPECT_TRUE(quiet.Empty());
        EXPECT_FALSE(g_DatabaseLink.IsConnected());
        EXPECT_EQ(g_ElementList.FindByName(QStringLiteral("Article"))->GetSourceKind(), kSourceKeyboard);
        ResetLabelState();
    }
}
