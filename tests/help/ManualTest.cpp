/*
 * Checks that the built manual hangs together: contents tree, links, pictures and index keywords
 * are compared with the files the help engine holds. One engine is prepared and set up before the
 * first test and shared by the tests, which only read from it. Addresses are compared without
 * their fragment, because the file list names whole files while an entry or a link may point at a
 * place inside one. Lower bounds on the counts keep a nearly empty manual from passing through
 * loops that would have nothing to check.
 */
#include <QHelpContentModel>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpLink>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

#include "help/HelpCollection.h"

namespace
{
// The manual as the build made it, read through the help engine from the
// program folder's files, as the help window reads it.
class ManualTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QString error;
        const QString collection = HelpCollection::Prepare(&error);
        ASSERT_FALSE(collection.isEmpty()) << error.toStdString();
        s_engine = std::make_unique<QHelpEngine>(collection);
        // Both spies must exist before setupData(), which sets off the building of contents and
        // index in the background; a signal sent before its spy was connected would be lost.
        QSignalSpy contents(s_engine->contentModel(), &QHelpContentModel::contentsCreated);
        QSignalSpy index(s_engine->indexModel(), &QHelpIndexModel::indexCreated);
        ASSERT_TRUE(s_engine->setupData()) << s_engine->error().toStdString();
        // wait() returns true only for a signal still to come, so count() is asked first for one
        // that has already arrived. Each wait gives up after 20000 ms.
        ASSERT_TRUE(contents.count() > 0 || contents.wait(20000));
        ASSERT_TRUE(index.count() > 0 || index.wait(20000));
    }
    // Ends the engine here rather than with the other statics after main, when Qt's application
    // object may already be gone.
    static void TearDownTestSuite() { s_engine.reset(); }

    static QHelpEngine& Engine() { return *s_engine; }
    static QList<QUrl> Files(const QString& extension = QString())
    {
        return Engine().files(QLatin1String(HelpCollection::kNamespace), QString(), extension);
    }
    static QString Page(const QUrl& url) { return QString::fromUtf8(Engine().fileData(url)); }
    // Takes the address by value, so the caller's copy keeps its fragment. A null string also
    // drops the "#", so "a.html#b" becomes equal to "a.html".
    static QUrl WithoutFragment(QUrl url)
    {
        url.setFragment(QString());
        return url;
    }

    static std::unique_ptr<QHelpEngine> s_engine;
};

std::unique_ptr<QHelpEngine> ManualTest::s_engine;

// Walks the tree depth first and adds an entry before its children, so the first address in the
// list belongs to the topmost entry. An invalid index as parent starts at the root; a row without
// children ends the recursion.
void CollectContents(QHelpContentModel* model, const QModelIndex& parent, QList<QUrl>& urls)
{
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (QHelpContentItem* item = model->contentItemAt(index))
            urls << item->url();
        CollectContents(model, index, urls);
    }
}
}

TEST_F(ManualTest, EveryPageIsInTheContentsAndTheContentsNameOnlyPages)
{
    const QList<QUrl> pages = Files(QStringLiteral("html"));
    ASSERT_GT(pages.size(), 20);
    QList<QUrl> contents;
    CollectContents(Engine().contentModel(), QModelIndex(), contents);
    ASSERT_FALSE(contents.isEmpty());
    EXPECT_EQ(WithoutFragment(contents.first()), HelpCollection::DefaultTopic()) << "the default topic comes first";
    QSet<QUrl> listed;
    // The check runs both ways: an entry must name a page, and further down a page must have an
    // entry. Several entries into one page, such as "a.html#x" and "a.html#y", fall together in
    // the set.
    for (const QUrl& url : contents) {
        EXPECT_TRUE(pages.contains(WithoutFragment(url))) << url.toString().toStdString();
        listed.insert(WithoutFragment(url));
    }
    for (const QUrl& page : pages)
        EXPECT_TRUE(listed.contains(page)) << page.toString().toStdString() << " is not in the contents";
}

// Every link and picture of every page leads to a file of the manual, and an
// anchor to a place that the page names; links out of the manual are the
// desktop browser's.
TEST_F(ManualTest, EveryLinkAndPictureInsideTheManualResolves)
{
    const QList<QUrl> files = Files();
    // Group 1 is the value between the double quotes, so the pattern relies on the pages quoting
    // their attributes that way.
    static const QRegularExpression reference(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    int checked = 0;
    for (const QUrl& page : Files(QStringLiteral("html"))) {
        const QString html = Page(page);
        ASSERT_FALSE(html.isEmpty()) << page.toString().toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toString().toStdString();
        for (const QRegularExpressionMatch& match : reference.globalMatch(html)) {
            const QUrl link(match.captured(1));
            // A relative link has no scheme and goes on to be checked. Any scheme other than these
            // two that is not the manual's own ends the test at the assertion on "qthelp".
            if (link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https"))
                continue;
            SCOPED_TRACE(page.toString().toStdString() + " -> " + match.captured(1).toStdString());
            // Resolving against the page turns "b.html#c" into a full address beside that page,
            // and a bare "#c" into the page itself, so its anchor is looked up there.
            const QUrl target = page.resolved(link);
            ASSERT_EQ(target.scheme(), QStringLiteral("qthelp"));
            EXPECT_TRUE(files.contains(WithoutFragment(target)));
            if (!target.fragment().isEmpty()) {
                const QString anchor = QStringLiteral("id=\"%1\"").arg(target.fragment());
                EXPECT_TRUE(Page(WithoutFragment(target)).contains(anchor));
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

TEST_F(ManualTest, EveryIndexKeywordLeadsToAPage)
{
    const QStringList keywords = Engine().indexModel()->stringList();
    ASSERT_GT(keywords.size(), 50);
    const QList<QUrl> pages = Files(QStringLiteral("html"));
    for (const QString& keyword : keywords) {
        const QList<QHelpLink> documents = Engine().documentsForKeyword(keyword);
        // A keyword without a document stops the test, whereas a document outside the pages is
        // reported and the loop goes on.
        ASSERT_FALSE(documents.isEmpty()) << keyword.toStdString();
        for (const QHelpLink& document : documents)
            EXPECT_TRUE(pages.contains(WithoutFragment(document.url))) << keyword.toStdString();
    }
}
