/*
 * Each test fills a fresh data source, connects the global link to one table and works the dialogs
 * as an operator would, by clicks, typing, drags and queued answers to modal windows. In the
 * print-list dialog rows travel from the source grid to the list grid, and their keys and copy
 * counts are then stored as a filter. Two filter lists take part: g_FilterList2 holds the working
 * filters and g_FilterList the saved ones. The link, both lists, the open document and the
 * reminder flag are global, so the fixture sets and restores them around every test.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "database/FilterList.h"
#include "database/ui/DbaseView.h"
#include "database/ui/FilterDialog.h"
#include "database/ui/FilterEditors.h"
#include "database/ui/RecordGrid.h"
#include "model/SignData.h"
#include "platform/DbRecordset.h"
#include "platform/StringTable.h"
#include "tests/common/SessionCollation.h"
#include "tests/common/TestSupport.h"
#include "tests/database/RecordSource.h"

// The record grids of the database view, the print-list dialog and the two
// condition editors, driven offscreen on an SQLite file and on PostgreSQL.
namespace {
// Each table has a purpose. In "nums" the values 2, 2.5, 5 and 25 are confused as soon as a
// decimal comma is misread. In "dates" the first of February and the second of January swap when
// day and month do. "dups" has no primary key and holds a double, an empty and a NULL code.
// "copies" keeps its counts as text in the first field.
const QStringList kGridParts = {
    QStringLiteral("CREATE TABLE \"parts\" (\"Article\" VARCHAR(20) PRIMARY KEY, \"Name\" VARCHAR(60), "
                   "\"Qty\" INTEGER, \"Active\" BOOLEAN, \"Made\" DATE)"),
    QStringLiteral("CREATE TABLE \"nums\" (\"Val\" NUMERIC(10,2) PRIMARY KEY, \"Name\" VARCHAR(20))"),
    QStringLiteral("INSERT INTO \"nums\" VALUES (2.5, 'two and a half'), (25, 'twenty-five'), (5, 'five'), "
                   "(2, 'two')"),
    QStringLiteral("CREATE TABLE \"dates\" (\"Day\" DATE PRIMARY KEY, \"Name\" VARCHAR(20))"),
    QStringLiteral("INSERT INTO \"dates\" VALUES ('2024-02-01', 'feb'), ('2024-03-01', 'mar'), "
                   "('2024-01-02', 'jan')"),
    QStringLiteral("CREATE TABLE \"dups\" (\"Code\" VARCHAR(20), \"Name\" VARCHAR(20))"),
    QStringLiteral("INSERT INTO \"dups\" VALUES ('x', 'one'), ('x', 'two'), ('', 'blank'), (NULL, 'none'), "
                   "('y', 'three')"),
    QStringLiteral("CREATE TABLE \"copies\" (\"Copies\" VARCHAR(20), \"Code\" VARCHAR(20) PRIMARY KEY)"),
    QStringLiteral("INSERT INTO \"copies\" VALUES ('4 boxes', 'k1'), ('x', 'k2')"),
};
// Bound, so that quotes reach the rows as they stand.
const QList<QPair<QString, QVariantList>> kPartRows = {
    {QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 3, TRUE, '2024-02-01')"), {QStringLiteral("A-1"), QStringLiteral("Anchor")}},
    {QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 12, FALSE, '2024-03-01')"), {QStringLiteral("B-2"), QStringLiteral("Bolt")}},
    {QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 7, TRUE, NULL)"), {QStringLiteral("O'Br"), QStringLiteral("O'Brien")}},
    {QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 1, FALSE, NULL)"), {QStringLiteral("a\"b"), QStringLiteral("Quote \"x\"")}},
    {QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 5, FALSE, NULL)"), {QStringLiteral("ab1"), QStringLiteral("abacus")}},
    {QStringLiteral("INSERT INTO \"parts\" VALUES (?, ?, 6, TRUE, NULL)"), {QStringLiteral("AB1"), QStringLiteral("Abbey")}},
};

// Reads the column from the top row down, so a comparison with a list checks the order of the rows
// as well as their contents.
QStringList GridColumn(CRecordGridModel* model, int column)
{
    QStringList values;
    for (int r = 0; r < model->rowCount(); ++r)
        values << model->Text(r, column);
    return values;
}

// Looks a column up by its exact caption and returns -1 if there is none. The same field sits one
// column further right in the print list than in the source grid, so callers have to ask the model
// they are going to read.
int ColumnOf(CRecordGridModel* model, const QString& caption)
{
    for (int c = 0; c < model->ColumnCount(); ++c)
        if (model->Column(c).caption == caption)
            return c;
    return -1;
}

// Answers the next modal dialog of type T once the event loop runs.
template <typename T>
void WhenModal(std::function<void(T*)> act)
{
    // Call this before the code that opens the dialog, since that code blocks in the dialog's
    // event loop, where the timer then fires. The action is captured by value because this
    // function has returned by then. It must close the dialog, or the blocked call does not come
    // back.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(dlg);
    });
}

class RecordGrids : public ::testing::TestWithParam<RecordSource::Backend> {
protected:
    void SetUp() override
    {
        // Stands first, so that an unavailable backend is dealt with before any global state is
        // changed.
        QV_BACKEND_OR_SKIP(GetParam());
        ResetLabelState();
        g_FilterList.RemoveAll();
        g_FilterList2.RemoveAll();
        // The reminder about unsaved lists is switched off for the tests. Many of them accept a
        // changed list, and a modal reminder would stop them; the one test about the reminder sets
        // the flag to 1 itself.
        m_notSaved = g_FilterNotSaved;
        g_FilterNotSaved = 0;
        m_source = std::make_unique<RecordSource>(GetParam());
        ASSERT_TRUE(m_source->Create(QStringLiteral("grids"), kGridParts, kPartRows));
        // The label prefix of filter names comes from the open label's file title.
        ASSERT_TRUE(m_doc.DoSave(m_dir.filePath(QStringLiteral("Shelf.labz"))));
        theApp.m_document = &m_doc;
    }
    void TearDown() override
    {
        // The application must not keep a pointer to m_doc, which dies with the fixture.
        theApp.m_document = nullptr;
        g_DatabaseLink.Close();
        g_DatabaseLink.m_keyField.clear();
        g_DatabaseLink.m_firstFieldCopies = false;
        g_FilterList.RemoveAll();
        g_FilterList2.RemoveAll();
        g_FilterNotSaved = m_notSaved;
        // One test switches the default locale to German, and the change would otherwise last for
        // the rest of the process.
        QLocale::setDefault(QLocale::c());
        ResetLabelState();
    }
    void OpenLabelLink(const QString& table)
    {
        ASSERT_TRUE(m_source->Connect(g_DatabaseLink, true));
        // Mode 0 marks a plain data source, in contrast to mode 1, which the copy count test uses
        // for an element store. It is set before the table is opened.
        g_DatabaseLink.m_mode = 0;
        ASSERT_TRUE(g_DatabaseLink.OpenTable(table));
    }
    // The print-list dialog opened on the label's link.
    std::unique_ptr<CFilterDialog1> OpenDialog(const QString& filter = QString())
    {
        auto dlg = std::make_unique<CFilterDialog1>();
        // The filter name has to be in place before OnInitDialog, which loads that filter into the
        // print list. The dialog is then shown without a modal loop, so the test can go on working
        // its controls.
        dlg->m_filterName = filter;
        dlg->OnInitDialog();
        dlg->show();
        return dlg;
    }
    static void SelectKeys(CRecordGrid* grid, const QStringList& keys, int keyColumn)
    {
        // Replaces the earlier selection, then adds row after row. Keys are compared exactly, so
        // "b-2" selects nothing where the grid holds B-2, and a key found in two rows selects
        // both. The key column is 0 in the source grid and 1 in the print list; any other column
        // works as well.
        grid->ClearSelection();
        for (int r = 0; r < grid->Model()->rowCount(); ++r)
            if (keys.contains(grid->Model()->Text(r, keyColumn)))
                grid->SelectRow(r, true);
    }
    // The keys of the print-list link's records, as the grid shows them.
    static QStringList ListKeys(CFilterDialog1& dlg)
    {
        // Column 0 of the print list holds the copy counts, so the keys are in column 1. Sorting
        // makes the result independent of the grid's order. The sort goes by character code, which
        // puts capitals before small letters: AB1, B-2, then a"b.
        QStringList keys = GridColumn(dlg.ListGrid()->Model(), 1);
        keys.sort();
        return keys;
    }

    std::unique_ptr<RecordSource> m_source;
    QTemporaryDir m_dir;
    CSignData m_doc;
    // TearDown writes this value back even if SetUp stops before it has read the real flag, so it
    // starts as 1, with the reminder on.
    int m_notSaved = 1;
};
}

// Goes from the contents of the grid to its painting, then to sorting by header clicks and to the
// layout after a resize. The view reads the global link directly, so a header click must show both
// in the rows and in the link's query text.
TEST_P(RecordGrids, DatabaseViewShowsEveryFieldAndSortsByAnyColumn)
{
    // The keys' order below is the C session's; a German one orders the
    // hyphen before the quote (its own test holds the session's collation).
    const sessioncollation::KeepDefaultLocale kept { QLocale() };
    QLocale::setDefault(QLocale::c());
    MessageRecorder messages;
    OpenLabelLink(QStringLiteral("parts"));
    ASSERT_EQ(g_DatabaseLink.OpenRecordset(), 6);
    CDbaseView view;
    view.show();
    CRecordGridModel* model = view.Grid()->Model();
    ASSERT_EQ(model->ColumnCount(), 5);
    QStringList captions;
    for (int c = 0; c < 5; ++c)
        captions << model->Column(c).caption;
    EXPECT_EQ(captions, QStringList({"Article", "Name", "Qty", "Active", "Made"}));
    EXPECT_EQ(model->rowCount(), 6) << "one row per record";

    // Alignment by type, a check box for the Boolean field, light yellow, locked.
    auto align = [&](int c) { return model->data(model->index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>(); };
    EXPECT_EQ(align(1) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(align(2) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(align(3) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(model->data(model->index(0, 1), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 150));
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->data(model->index(0, 3), Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model->data(model->index(0, 3), Qt::DisplayRole).isValid()) << "no text beside the box";
    EXPECT_FALSE(model->data(model->index(0, 2), Qt::CheckStateRole).isValid());
    // Case is ignored and characters go by their code: after the letter a the quote (34) comes
    // before the hyphen (45), and both before b. That gives a"b, A-1, then the two spellings of
    // ab1, which differ only in case.
    EXPECT_EQ(GridColumn(model, 0), QStringList({ "a\"b", "A-1", "ab1", "AB1", "B-2", "O'Br" }))
        << "the link's key order";
    // Both backends must deliver Booleans as 0 and 1. In the key order above the rows are false,
    // true, false, true, false, true.
    EXPECT_EQ(GridColumn(model, 3), QStringList({ "0", "1", "0", "1", "0", "1" }));
    // The check boxes paint centred in their cells.
    const QImage shot = view.Grid()->View()->viewport()->grab().toImage();
    // Row 1 is A-1, whose Active is true, so there is a check mark to find as well as the frame.
    const QRect cell = view.Grid()->View()->visualRect(model->index(1, 3));
    auto inked = [&](int x0, int x1) {
        // Counts the dark pixels between two x positions. The light yellow background has a grey
        // value of about 238, far above the limit of 128, so it does not count. The top two rows
        // of pixels and the bottom ones are left out to keep the grid lines from being counted.
        int n = 0;
        for (int y = cell.top() + 2; y < cell.bottom() - 1; ++y)
            for (int x = x0; x < x1; ++x)
                n += qGray(shot.pixel(x, y)) < 128;
        return n;
    };
    const int third = cell.width() / 3;
    EXPECT_GT(inked(cell.left() + third, cell.left() + 2 * third), 0) << "the box in the middle third";
    EXPECT_EQ(inked(cell.left() + 1, cell.left() + third / 2), 0) << "nothing at the left edge";

    // Header clicks, on a later column and on the first, sort the label's link.
    QHeaderView* header = view.Grid()->View()->horizontalHeader();
    auto click = [&](int c) {
        // Aims 4 px inside the section's left edge. The position is asked for at each click,
        // because sorting builds the columns again and may move the sections.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(c) + 4, 4));
    };
    click(2);
    EXPECT_EQ(GridColumn(view.Grid()->Model(), 2), QStringList({ "1", "3", "5", "6", "7", "12" }));
    EXPECT_TRUE(g_DatabaseLink.GetQueryText(true).endsWith(QStringLiteral("ORDER BY [Qty] ASC")));
    EXPECT_EQ(view.Grid()->Model()->ColumnCount(), 5) << "the columns are built again";
    // Sorting by Name first makes sure that the click on column 0 has something to change.
    // Otherwise rows already in key order would pass without any sorting.
    g_DatabaseLink.SortByField(QStringLiteral("Name"));
    view.BuildGrid();
    click(0);
    EXPECT_TRUE(g_DatabaseLink.GetQueryText(true).endsWith(QStringLiteral("ORDER BY [Article] ASC")));
    EXPECT_EQ(view.Grid()->Model()->Text(0, 0), QStringLiteral("a\"b"));
    g_DatabaseLink.MoveTo(4);
    const int before = g_DatabaseLink.GetPosition();
    (void)view.Grid()->Model()->Text(1, 1);
    EXPECT_EQ(g_DatabaseLink.GetPosition(), before) << "reading rows leaves the link's record";

    // OK centred 7 px above the bottom; the grid to 7 px from the right and above OK.
    view.resize(640, 420);
    const QRect ok = view.OkButton()->geometry();
    const QRect grid = view.Grid()->geometry();
    // Top plus height is used because QRect::bottom() lies one pixel higher. In a height of 420
    // the button ends at 413, and in a width of 640 the grid ends at 633.
    EXPECT_EQ(ok.top() + ok.height(), 420 - 7);
    EXPECT_EQ(ok.left(), (640 - ok.width()) / 2);
    EXPECT_EQ(grid.left() + grid.width(), 640 - 7);
    EXPECT_EQ(grid.top() + grid.height(), ok.top() - 7);
    EXPECT_TRUE(messages.Empty());
}

// The rule under test is that any edit locks OK and opens Test, and only a query that runs and
// finds records opens OK again. Restore brings back the opening text together with its result, so
// it needs no new test.
TEST_P(RecordGrids, ConditionEditorEnablesOkOnlyAfterAGoodTest)
{
    MessageRecorder messages;
    OpenLabelLink(QStringLiteral("parts"));
    CFilterDialog2 dlg;
    dlg.Link() = g_DatabaseLink;
    ASSERT_EQ(dlg.Link().OpenRecordset(), 6);
    dlg.OnInitDialog();
    const QString opening = dlg.QueryEdit()->toPlainText();
    EXPECT_TRUE(opening.startsWith(QStringLiteral("SELECT")));
    EXPECT_FALSE(dlg.TestButton()->isEnabled());
    EXPECT_FALSE(dlg.RestoreButton()->isEnabled());
    EXPECT_TRUE(dlg.OkButton()->isEnabled());

    // The editor opens with a whole SELECT but also takes a bare condition like this one. The
    // largest quantity is 12, so the query is valid and finds nothing.
    dlg.QueryEdit()->setPlainText(QStringLiteral("[Qty] > 100000"));
    EXPECT_TRUE(dlg.TestButton()->isEnabled());
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    dlg.TestButton()->click();
    EXPECT_FALSE(dlg.OkButton()->isEnabled()) << "an empty result";
    EXPECT_FALSE(dlg.TestButton()->isEnabled());

    dlg.QueryEdit()->setPlainText(QStringLiteral("[Qty] >"));
    dlg.TestButton()->click();
    EXPECT_FALSE(dlg.OkButton()->isEnabled()) << "a failed query";
    EXPECT_FALSE(messages.Empty()) << "the link reports its error";
    messages.Clear();

    dlg.RestoreButton()->click();
    EXPECT_EQ(dlg.QueryEdit()->toPlainText(), opening);
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    EXPECT_FALSE(dlg.RestoreButton()->isEnabled());
    EXPECT_FALSE(dlg.TestButton()->isEnabled());
    // Restore must reset the records too, not only the text: the link is back at all six rows
    // after the empty and the failed query.
    EXPECT_EQ(dlg.Link().GetRecordCount(), 6);

    int help = 0;
    // The viewer writes to a local variable by reference, so it is taken out again right after the
    // key press.
    CQuorvane::SetHelpViewer([&help](int id) { help = id; });
    QTest::keyClick(&dlg, Qt::Key_F1);
    CQuorvane::SetHelpViewer(nullptr);
    EXPECT_EQ(help, 98378);

    dlg.QueryEdit()->setPlainText(QStringLiteral("[Qty] > 6"));
    dlg.TestButton()->click();
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    // Quantities above 6 are 12 and 7, hence two records.
    EXPECT_EQ(dlg.Link().GetRecordCount(), 2);
    EXPECT_TRUE(messages.Empty());
}

// Each search line pairs a field with a text and becomes one "begins with" term. Lines with an
// empty text are left out, and the others are joined with AND.
TEST_P(RecordGrids, SearchEditorBuildsTermsThatFindExactlyTheirRows)
{
    MessageRecorder messages;
    OpenLabelLink(QStringLiteral("parts"));
    CFilterDialog3 dlg;
    dlg.Link() = g_DatabaseLink;
    ASSERT_EQ(dlg.Link().OpenRecordset(), 6);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.FieldCombo(0)->currentText(), QStringLiteral("Article")) << "the key selected";
    EXPECT_EQ(dlg.FieldCombo(2)->count(), 5);
    EXPECT_FALSE(dlg.TestButton()->isEnabled()) << "all texts empty";
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    EXPECT_FALSE(dlg.ClearButton()->isEnabled());

    dlg.FieldCombo(0)->setCurrentText(QStringLiteral("Name"));
    dlg.SearchEdit(0)->setText(QStringLiteral("ab"));
    EXPECT_TRUE(dlg.TestButton()->isEnabled());
    EXPECT_EQ(dlg.BuildCondition(), QStringLiteral("[Name] Like 'ab%'")) << "one text, one term";
    dlg.TestButton()->click();
    EXPECT_EQ(dlg.m_count, 2) << "abacus and Abbey, the case ignored";
    EXPECT_EQ(dlg.CountLabel()->text(), QStringLiteral("2"));
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    EXPECT_TRUE(dlg.ClearButton()->isEnabled());
    EXPECT_TRUE(dlg.QueryShown()->text().contains(QStringLiteral("Like 'ab%'")));

    dlg.FieldCombo(2)->setCurrentText(QStringLiteral("Article"));
    dlg.SearchEdit(2)->setText(QStringLiteral("AB1"));
    EXPECT_EQ(dlg.BuildCondition(), QStringLiteral("[Name] Like 'ab%' AND [Article] Like 'AB1%'"));

    // Quotes in a search text stay inside it.
    struct Case {
        const char* text;
        QStringList names;
    } cases[] = {{"O'Br", {"O'Brien"}}, {"a\"b", {"Quote \"x\""}}, {"'", {}}, {"x' OR 'a' Like 'a", {}}};
    // An empty names list means that nothing may be found. The last text is the telling one: if
    // its quotes ended the string, the condition would hold for every row, and six names would
    // come back instead of none.
    for (const Case& c : cases) {
        dlg.SearchEdit(0)->clear();
        dlg.SearchEdit(2)->clear();
        dlg.FieldCombo(0)->setCurrentText(QStringLiteral("Article"));
        dlg.SearchEdit(0)->setText(QString::fromUtf8(c.text));
        messages.Clear();
        dlg.TestButton()->click();
        QStringList names;
        if (dlg.m_count > 0) {
            // The loop reads a record before it moves on, so it may only start when the search has
            // found at least one.
            dlg.Link().MoveFirst();
            do
                names << dlg.Link().GetFieldText(QStringLiteral("Name"));
            while (dlg.Link().MoveNext());
        }
        EXPECT_EQ(names, c.names) << c.text;
        if (c.names.isEmpty()) {
            // A search without a hit gives this one message, empties the query shown and keeps OK
            // locked.
            EXPECT_EQ(messages.Ids(), std::vector<int>({63335})) << c.text;
            EXPECT_TRUE(dlg.QueryShown()->text().isEmpty());
            EXPECT_FALSE(dlg.OkButton()->isEnabled());
        }
    }

    // The last case found nothing, so a search with a hit is made first; Clear is checked on an
    // editor that holds a result. Afterwards the link must be back at all six records.
    dlg.SearchEdit(0)->setText(QStringLiteral("O'Br"));
    dlg.TestButton()->click();
    ASSERT_TRUE(dlg.ClearButton()->isEnabled());
    dlg.ClearButton()->click();
    EXPECT_TRUE(dlg.SearchEdit(0)->text().isEmpty());
    EXPECT_EQ(dlg.m_count, 0);
    EXPECT_FALSE(dlg.TestButton()->isEnabled());
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    EXPECT_EQ(dlg.Link().GetRecordCount(), 6);
}

// One long session on a single dialog, in which each step starts from the list the previous one
// left. Keys are compared ignoring case when rows are added, so of ab1 and AB1 only the first one
// added is listed. The copy counts belong to the keys and must survive adding, removing and
// sorting.
TEST_P(RecordGrids, PrintListAddsRemovesAndSortsAsTheGridsAsk)
{
    MessageRecorder messages;
    OpenLabelLink(QStringLiteral("parts"));
    auto dlg = OpenDialog();
    CRecordGridModel* source = dlg->SourceGrid()->Model();
    CRecordGridModel* list = dlg->ListGrid()->Model();
    // The print list puts its copy count in front of the record's fields, so every field sits one
    // column further right than in the source grid: Article is 0 there and 1 here.
    EXPECT_EQ(dlg->m_keyPos, 1);
    EXPECT_EQ(source->Column(0).caption, QStringLiteral("Article"));
    EXPECT_EQ(list->Column(0).caption, LoadResString(63316));
    EXPECT_EQ(list->Column(1).caption, QStringLiteral("Article"));
    EXPECT_EQ(dlg->ListGrid()->ColumnWidth(0), 75);
    EXPECT_EQ(dlg->SourceGrid()->Caption(),
              LoadResString(63313).replace(QLatin1String("%1"), QLatin1String("6")) + QStringLiteral(" : ")
                  + LoadResString(63436));
    EXPECT_TRUE(dlg->ListGrid()->Caption().startsWith(LoadResString(63315).replace(QLatin1String("%1"), QLatin1String("0"))));
    // The buttons are known by number: 1243 adds the selected rows, 1686 adds all, 1284 removes
    // the selected rows and 1536 removes all. With nothing selected and nothing listed, only
    // adding all makes sense.
    EXPECT_FALSE(dlg->Button(1243)->isEnabled());
    EXPECT_TRUE(dlg->Button(1686)->isEnabled());
    EXPECT_FALSE(dlg->Button(1536)->isEnabled());
    EXPECT_FALSE(dlg->FilterCombo()->isEnabled()) << "nothing listed, nothing saved";
    // The moving buttons show our arrows: to the list 453, back 452.
    for (const auto& [button, picture] : { std::pair { 1243, 453 }, { 1686, 453 }, { 1284, 452 }, { 1536, 452 } }) {
        // Both pictures are brought to the same format, because QImage counts images of different
        // formats as unequal even when they look alike.
        const QImage expected = LoadResPicture(picture).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull()) << picture;
        EXPECT_EQ(dlg->Button(button)->icon().pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32),
            expected)
            << button;
    }

    // The timer sizes the grids once; the print list takes the source's widths.
    EXPECT_TRUE(dlg->SizeTimer().isActive());
    // Called directly instead of waiting for the timer, which keeps the test independent of time.
    dlg->OnTimer();
    EXPECT_FALSE(dlg->SizeTimer().isActive());
    for (int c = 0; c < source->ColumnCount(); ++c) {
        EXPECT_LE(dlg->SourceGrid()->ColumnWidth(c), 250);
        // Shifted by one for the copy column, which has no counterpart in the source grid.
        EXPECT_EQ(dlg->ListGrid()->ColumnWidth(c + 1), dlg->SourceGrid()->ColumnWidth(c));
    }

    SelectKeys(dlg->SourceGrid(), {"AB1", "B-2"}, 0);
    EXPECT_TRUE(dlg->Button(1243)->isEnabled());
    dlg->Button(1243)->click();
    EXPECT_EQ(dlg->PrintList(), QStringList({"AB1", "B-2"}));
    EXPECT_TRUE(dlg->IsModified());
    EXPECT_EQ(ListKeys(*dlg), QStringList({"AB1", "B-2"}));
    EXPECT_EQ(GridColumn(list, 0), QStringList({ "1", "1" }));
    EXPECT_TRUE(dlg->ListGrid()->Caption().startsWith(LoadResString(63315).replace(QLatin1String("%1"), QLatin1String("2"))));
    EXPECT_TRUE(dlg->Button(1536)->isEnabled());

    // "ab1" selects the other spelling of a listed key, and "b-2" selects no row since SelectKeys
    // compares exactly. The button therefore works on one row and adds nothing.
    SelectKeys(dlg->SourceGrid(), {"ab1", "b-2"}, 0);
    dlg->Button(1243)->click();
    EXPECT_EQ(dlg->PrintList(), QStringList({"AB1", "B-2"})) << "ab1 is listed already as AB1";

    // A header click on the copy column does nothing; another column sorts.
    const QString query = dlg->ListLink().GetQueryText(true);
    QHeaderView* header = dlg->ListGrid()->View()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 4, 4));
    EXPECT_EQ(dlg->ListLink().GetQueryText(true), query);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 4, 4));
    EXPECT_TRUE(dlg->ListLink().GetQueryText(true).endsWith(QStringLiteral("ORDER BY [Name] ASC")));
    // Sorting by Name puts AB1 into row 0, and the count checks below write to that row.
    EXPECT_EQ(GridColumn(list, 2), QStringList({ "Abbey", "Bolt" }));

    // The copy column, the only one open to typing, keeps counts a 16-bit number cannot.
    EXPECT_TRUE(list->flags(list->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(list->flags(list->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(source->flags(source->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(list->setData(list->index(0, 0), QStringLiteral("40000")));
    EXPECT_EQ(list->Text(0, 0), QStringLiteral("40000"));
    EXPECT_EQ(dlg->Quantities().value(QStringLiteral("AB1")), 40000);
    // This number does not fit into 32 bits, whose largest signed value is 2147483647. It is
    // refused with a message, while 40000 is taken.
    EXPECT_FALSE(list->setData(list->index(0, 0), QStringLiteral("99999999999")));
    EXPECT_EQ(messages.Ids(), std::vector<int>({64400}));
    EXPECT_EQ(dlg->Quantities().value(QStringLiteral("AB1")), 40000) << "the old count stays";
    messages.Clear();
    // A count as every count is read: thousands set apart, an exponent; a
    // fraction or a word is refused as typed, the old count kept.
    for (const auto& [typed, count] : { std::pair { "1.000", 1000 }, std::pair { "4E+01", 40 } }) {
        EXPECT_TRUE(list->setData(list->index(0, 0), QLatin1String(typed))) << typed;
        EXPECT_EQ(dlg->Quantities().value(QStringLiteral("AB1")), count) << typed;
    }
    for (const char* typed : { "2,50", "abc" }) {
        EXPECT_FALSE(list->setData(list->index(0, 0), QLatin1String(typed))) << typed;
        ASSERT_EQ(messages.Ids(), std::vector<int>({65401})) << typed;
        // The message quotes the text exactly as it was typed, so the operator can find the wrong
        // entry.
        EXPECT_TRUE(messages.Messages()[0].text.contains(QLatin1Char('"') + QLatin1String(typed) + QLatin1Char('"')));
        EXPECT_EQ(dlg->Quantities().value(QStringLiteral("AB1")), 40) << "the old count stays";
        messages.Clear();
    }
    // Back to a count other than 1, so that the next step can show that adding all does not reset
    // it.
    EXPECT_TRUE(list->setData(list->index(0, 0), QStringLiteral("40000")));

    // Add all skips what is listed; removing selected rows takes one entry per row.
    dlg->Button(1686)->click();
    // Two keys were listed; A-1, O'Br and a"b are new, which makes five out of six source rows.
    EXPECT_EQ(dlg->PrintList().size(), 5) << "ab1 matches AB1 ignoring case";
    EXPECT_EQ(dlg->Quantities().value(QStringLiteral("AB1")), 40000);
    EXPECT_EQ(list->rowCount(), 5);
    SelectKeys(dlg->ListGrid(), {"A-1", "O'Br"}, 1);
    EXPECT_TRUE(dlg->Button(1284)->isEnabled());
    dlg->Button(1284)->click();
    EXPECT_EQ(dlg->PrintList(), QStringList({"AB1", "B-2", "a\"b"}));
    EXPECT_TRUE(dlg->ListGrid()->SelectedRows().isEmpty());
    EXPECT_EQ(ListKeys(*dlg), QStringList({"AB1", "B-2", "a\"b"})) << "quoted keys find their rows";
    // Keys stand in double quotes, and a quote inside a key is doubled, so a"b is written "a""b".
    // Passing false leaves out the ORDER BY part that the checks with true look for.
    EXPECT_EQ(dlg->ListLink().GetQueryText(false),
              QStringLiteral("SELECT * FROM [parts] WHERE [Article] In (\"AB1\",\"B-2\",\"a\"\"b\")"));

    // Sorting the source grid through its header.
    QHeaderView* sourceHeader = dlg->SourceGrid()->View()->horizontalHeader();
    QTest::mouseClick(sourceHeader->viewport(), Qt::LeftButton, {},
                      QPoint(sourceHeader->sectionViewportPosition(ColumnOf(source, "Qty")) + 4, 4));
    // The lowest quantity, 1, belongs to a"b.
    EXPECT_EQ(source->Text(0, 0), QStringLiteral("a\"b"));

    // A double click on one row moves it across.
    auto doubleClick = [](CRecordGrid* grid, int row) {
        QTableView* view = grid->View();
        const QRect cell = view->visualRect(grid->Model()->index(row, 1));
        // A single click comes first, as it does with a real mouse, so the row has been clicked
        // before the double click arrives.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    };
    // The source grid is now sorted by quantity, so the row of O'Br has to be looked up.
    const int row = GridColumn(source, 0).indexOf(QStringLiteral("O'Br"));
    ASSERT_GE(row, 0);
    doubleClick(dlg->SourceGrid(), row);
    EXPECT_EQ(dlg->PrintList().size(), 4);
    EXPECT_TRUE(dlg->PrintList().contains(QStringLiteral("O'Br")));
    // The double click below relies on a"b being in row 0. Its name, Quote "x", would come last by
    // name, so rebuilding the list has not kept the earlier sort by Name.
    ASSERT_EQ(list->Text(0, 1), QStringLiteral("a\"b"));
    doubleClick(dlg->ListGrid(), 0);
    EXPECT_EQ(dlg->PrintList(), QStringList({"AB1", "B-2", "O'Br"}));
    EXPECT_EQ(ListKeys(*dlg), QStringList({"AB1", "B-2", "O'Br"}));

    // Remove all asks first; No keeps the list.
    messages.Answer(IDNO);
    dlg->Button(1536)->click();
    EXPECT_EQ(dlg->PrintList().size(), 3);
    dlg->Button(1536)->click();
    EXPECT_TRUE(dlg->PrintList().isEmpty());
    EXPECT_TRUE(dlg->Quantities().isEmpty());
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_TRUE(dlg->IsModified()) << "removing all leaves the flag";
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].text, QStringLiteral("Remove all labels from print list?"));

}

// The number given to DragData says which grid the rows come from, 1354 for the source and 1668
// for the print list. A drop counts only over the other grid of the same dialog, and it acts on
// the rows selected there.
TEST_P(RecordGrids, DropsOverTheOtherGridMoveTheSelectedRows)
{
    MessageRecorder messages;
    OpenLabelLink(QStringLiteral("parts"));
    auto dlg = OpenDialog();
    // A drag enters the grid, then (for a drop) is let go over it, as Qt delivers them.
    auto drop = [&](CRecordGrid* onto, int from, QEvent::Type type) {
        // The caller owns the data that DragData returns. It has to outlive both events, which
        // only hold a pointer to it.
        std::unique_ptr<QMimeData> data(dlg->DragData(from));
        // Drag events go to the viewport, as this is the widget under the mouse inside a scrolling
        // view.
        QWidget* port = onto->View()->viewport();
        const QPoint at(port->width() / 2, port->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &enter);
        const bool entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        if (type != QEvent::Drop)
            return entered;
        QDropEvent event(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &event);
        return event.isAccepted();
    };
    SelectKeys(dlg->SourceGrid(), {"A-1", "O'Br"}, 0);
    EXPECT_FALSE(drop(dlg->SourceGrid(), 1354, QEvent::DragEnter)) << "not over its own grid";
    // The drop is sent although the enter event was refused, so the drop must check its origin
    // again by itself.
    drop(dlg->SourceGrid(), 1354, QEvent::Drop);
    EXPECT_TRUE(dlg->PrintList().isEmpty());
    EXPECT_TRUE(drop(dlg->ListGrid(), 1354, QEvent::DragEnter));
    // Still uses the selection made before the refused drops, which must have left it alone.
    EXPECT_TRUE(drop(dlg->ListGrid(), 1354, QEvent::Drop));
    EXPECT_EQ(dlg->PrintList(), QStringList({"A-1", "O'Br"}));

    // Rows of another dialog count nowhere.
    CFilterDialog1 other;
    // The data carries the same grid number, 1354, so only its coming from another dialog can make
    // the difference.
    std::unique_ptr<QMimeData> foreign(other.DragData(1354));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg->ListGrid()->View()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, foreign.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg->ListGrid()->View()->viewport(), &event);
    EXPECT_EQ(dlg->PrintList().size(), 2);

    SelectKeys(dlg->ListGrid(), {"O'Br"}, 1);
    drop(dlg->ListGrid(), 1668, QEvent::Drop);
    EXPECT_EQ(dlg->PrintList().size(), 2);
    EXPECT_TRUE(drop(dlg->SourceGrid(), 1668, QEvent::DragEnter));
    EXPECT_TRUE(drop(dlg->SourceGrid(), 1668, QEvent::Drop));
    // Dropping list rows on the source grid takes them out of the print list, as button 1284 does.
    EXPECT_EQ(dlg->PrintList(), QStringList({"A-1"}));
    EXPECT_TRUE(messages.Empty());
}

// Contrasts two ways into the list. An editor's result replaces the list, keeping double keys and
// leaving out empty ones, while adding from the source grid skips keys that are already there.
TEST_P(RecordGrids, EditorsRebuildTheListWithDuplicatesAndWithoutEmptyKeys)
{
    MessageRecorder messages;
    OpenLabelLink(QStringLiteral("dups"));
    // The table has no primary key, so the key field is named by hand; without it the dialog
    // offers no print list.
    g_DatabaseLink.m_keyField = QStringLiteral("Code");
    auto dlg = OpenDialog();
    ASSERT_EQ(dlg->m_keyPos, 1);
    EXPECT_EQ(dlg->SourceGrid()->Model()->rowCount(), 5);
    // Has to be queued before the click on 1196, which blocks until the editor is closed.
    WhenModal<CFilterDialog2>([](CFilterDialog2* editor) {
        EXPECT_TRUE(editor->QueryEdit()->toPlainText().contains(QStringLiteral("[dups]")));
        editor->OkButton()->click();
    });
    dlg->Button(1196)->click();
    // The five codes are x, x, an empty text, NULL and y. Both x entries stay, and the two without
    // a key are dropped.
    EXPECT_EQ(dlg->PrintList(), QStringList({"x", "x", "y"}));
    EXPECT_TRUE(dlg->IsModified());
    // The grid shows the editor's five records as they are, so at this point it holds two rows
    // more than the list has keys.
    EXPECT_EQ(dlg->ListGrid()->Model()->rowCount(), 5) << "the editor's records";

    // Two rows of one key take out two entries.
    SelectKeys(dlg->ListGrid(), {"x"}, 1);
    ASSERT_EQ(dlg->ListGrid()->SelectedRows().size(), 2);
    dlg->Button(1284)->click();
    EXPECT_EQ(dlg->PrintList(), QStringList({"y"}));
    EXPECT_EQ(ListKeys(*dlg), QStringList({"y"}));

    // The search editor starts from the source and gives its records.
    WhenModal<CFilterDialog3>([](CFilterDialog3* editor) {
        editor->FieldCombo(0)->setCurrentText(QStringLiteral("Name"));
        editor->SearchEdit(0)->setText(QStringLiteral("t"));
        editor->TestButton()->click();
        // Names beginning with t are "two" with code x and "three" with code y. Both replace the
        // single y that was listed before.
        EXPECT_EQ(editor->m_count, 2);
        editor->OkButton()->click();
    });
    dlg->Button(1311)->click();
    EXPECT_EQ(dlg->PrintList(), QStringList({"x", "y"}));

    // A cancelled editor changes nothing.
    WhenModal<CFilterDialog2>([](CFilterDialog2* editor) { editor->reject(); });
    dlg->Button(1196)->click();
    EXPECT_EQ(dlg->PrintList(), QStringList({"x", "y"}));

    // Adding from the source keeps an empty key once.
    dlg->Button(1686)->click();
    // The empty text and the NULL both read as an empty key, so they share one entry; x and y are
    // already listed.
    EXPECT_EQ(dlg->PrintList(), QStringList({"x", "y", ""}));
    EXPECT_TRUE(messages.Empty());
}

// Covers the two sources of a filter name on OK. A made-up name appears in the drop list, which
// keeps it out of the filter file, while a name the operator typed does not.
TEST_P(RecordGrids, OkStoresTheListUnderATypedOrMadeUpName)
{
    MessageRecorder messages;
    OpenLabelLink(QStringLiteral("parts"));
    const QString madeUp = QStringLiteral("Shelf:") + LoadResString(63443);
    // The filter of the first round stays in the working list, so the second round finds the name
    // taken and must add a 1.
    for (const QString& expected : {madeUp, madeUp + QStringLiteral("1")}) {
        auto dlg = OpenDialog();
        SelectKeys(dlg->SourceGrid(), {"B-2"}, 0);
        dlg->Button(1243)->click();
        dlg->accept();
        EXPECT_EQ(dlg->m_filterName, expected);
        ASSERT_NE(g_FilterList2.Lookup(expected), nullptr);
        EXPECT_EQ(g_FilterList.Lookup(expected), nullptr);
        EXPECT_TRUE(g_FilterList.GetDropList().contains(expected)) << "never written to the filter file";
    }
    // Usable: the link applies it and finds the record.
    CDatabaseLink link;
    // A second link takes over the settings of the first, so the filter is tried outside the
    // dialog that made it. Reading the field gives B-2 only if the condition has found the chosen
    // record.
    link = g_DatabaseLink;
    ASSERT_TRUE(link.ApplyFilter(madeUp));
    EXPECT_EQ(link.GetFieldText(QStringLiteral("Article")), QStringLiteral("B-2"));

    // A typed name gets the prefix, unless it carries it already.
    for (const auto& [typed, stored] : {std::pair{QStringLiteral("picked"), QStringLiteral("Shelf:picked")},
                                        std::pair{QStringLiteral("Shelf:mine"), QStringLiteral("Shelf:mine")}}) {
        auto dlg = OpenDialog();
        SelectKeys(dlg->SourceGrid(), {"A-1", "O'Br"}, 0);
        dlg->Button(1243)->click();
        dlg->FilterCombo()->setEditText(typed);
        dlg->accept();
        EXPECT_EQ(dlg->m_filterName, stored);
        ASSERT_NE(g_FilterList2.Lookup(stored), nullptr);
        // One count for each of the two keys. This checks that the counts are stored with the
        // condition.
        EXPECT_EQ(g_FilterList2.Lookup(stored)->quantities.size(), 2);
        EXPECT_FALSE(g_FilterList.GetDropList().contains(stored));
    }
    EXPECT_TRUE(messages.Empty());
}

// Button 1670 saves the list under the name in the box and 1671 deletes a saved filter. Saving
// writes to both filter lists, and the three blocks follow one filter, Shelf:keep, from saving
// through loading to deletion.
TEST_P(RecordGrids, SavedFiltersLoadDeleteAndRemindWhenUnsaved)
{
    MessageRecorder messages;
    OpenLabelLink(QStringLiteral("parts"));
    {
        auto dlg = OpenDialog();
        SelectKeys(dlg->SourceGrid(), {"A-1", "B-2"}, 0);
        dlg->Button(1243)->click();
        // Row 0 is A-1, so the saved count to look for is A-1 with 3.
        dlg->ListGrid()->Model()->setData(dlg->ListGrid()->Model()->index(0, 0), QStringLiteral("3"));
        dlg->FilterCombo()->setEditText(QStringLiteral("keep"));
        EXPECT_TRUE(dlg->Button(1670)->isEnabled());
        // Nothing is saved under this name yet, so there is nothing to delete.
        EXPECT_FALSE(dlg->Button(1671)->isEnabled());
        dlg->Button(1670)->click();
        EXPECT_FALSE(dlg->IsModified());
        EXPECT_EQ(dlg->FilterCombo()->currentText(), QStringLiteral("Shelf:keep"));
        EXPECT_FALSE(dlg->Button(1670)->isEnabled()) << "saved and unchanged";
        EXPECT_TRUE(dlg->Button(1671)->isEnabled());
        ASSERT_NE(g_FilterList.Lookup(QStringLiteral("Shelf:keep")), nullptr);
        ASSERT_NE(g_FilterList2.Lookup(QStringLiteral("Shelf:keep")), nullptr);
        EXPECT_EQ(g_FilterList.Lookup(QStringLiteral("Shelf:keep"))->quantities.value(QStringLiteral("A-1")), 3);
    }
    // Opening with the filter loads it with its counts.
    {
        auto dlg = OpenDialog(QStringLiteral("Shelf:keep"));
        EXPECT_EQ(dlg->PrintList(), QStringList({"A-1", "B-2"}));
        EXPECT_EQ(dlg->Quantities().value(QStringLiteral("A-1")), 3);
        EXPECT_EQ(dlg->FilterCombo()->currentText(), QStringLiteral("Shelf:keep"));
        EXPECT_FALSE(dlg->IsModified());
        // Remove all with the name typed: it leaves the working list only.
        dlg->Button(1536)->click();
        // The reminder is on for this OK. Were the dialog to take the list for changed, a modal
        // window would open here.
        g_FilterNotSaved = 1;
        dlg->accept();
        EXPECT_TRUE(dlg->m_filterName.isEmpty());
        EXPECT_EQ(g_FilterList2.Lookup(QStringLiteral("Shelf:keep")), nullptr);
        EXPECT_NE(g_FilterList.Lookup(QStringLiteral("Shelf:keep")), nullptr);
        EXPECT_EQ(g_FilterNotSaved, 1) << "nothing was changed, so no reminder";
        // Removing all asked its question, which the recorder has kept.
        messages.Clear();
    }
    // The OK above took the filter out of the working list, so it is put back from the saved one.
    // Shelf:other goes into the working list only, to be compared with it.
    g_FilterList2.SetAt(QStringLiteral("Shelf:keep"), *g_FilterList.Lookup(QStringLiteral("Shelf:keep")));
    tagRECORDFILTER other;
    other.condition = QStringLiteral("[Article] In (\"O'Br\")");
    other.quantities.insert(QStringLiteral("O'Br"), 9);
    g_FilterList2.SetAt(QStringLiteral("Shelf:other"), other);
    {
        auto dlg = OpenDialog();
        EXPECT_TRUE(dlg->PrintList().isEmpty());
        EXPECT_TRUE(dlg->FilterCombo()->isEnabled()) << "the saved list holds a filter";
        // Choosing a filter loads it.
        dlg->FilterCombo()->setCurrentIndex(dlg->FilterCombo()->findText(QStringLiteral("Shelf:other")));
        // setCurrentIndex does not send activated, which Qt keeps for a choice made by the user,
        // so the test sends it itself.
        emit dlg->FilterCombo()->activated(dlg->FilterCombo()->currentIndex());
        EXPECT_EQ(dlg->PrintList(), QStringList({"O'Br"}));
        EXPECT_EQ(dlg->Quantities().value(QStringLiteral("O'Br")), 9);
        EXPECT_EQ(dlg->m_filterName, QStringLiteral("Shelf:other"));
        EXPECT_FALSE(dlg->Button(1671)->isEnabled()) << "a working filter only";

        dlg->FilterCombo()->setCurrentIndex(dlg->FilterCombo()->findText(QStringLiteral("Shelf:keep")));
        emit dlg->FilterCombo()->activated(dlg->FilterCombo()->currentIndex());
        messages.Answer(IDNO);
        dlg->Button(1671)->click();
        EXPECT_NE(g_FilterList.Lookup(QStringLiteral("Shelf:keep")), nullptr) << "No keeps it";
        dlg->Button(1671)->click();
        // Both clicks asked, but only the second went through. It removes the filter from both
        // lists, empties the print list and clears the name.
        ASSERT_EQ(messages.Ids(), std::vector<int>({63320, 63320}));
        EXPECT_TRUE(messages.Messages()[1].text.contains(QStringLiteral("Shelf:keep")));
        EXPECT_EQ(g_FilterList.Lookup(QStringLiteral("Shelf:keep")), nullptr);
        EXPECT_EQ(g_FilterList2.Lookup(QStringLiteral("Shelf:keep")), nullptr);
        EXPECT_TRUE(dlg->PrintList().isEmpty());
        EXPECT_TRUE(dlg->m_filterName.isEmpty());
        EXPECT_EQ(dlg->FilterCombo()->findText(QStringLiteral("Shelf:keep")), -1);
        messages.Clear();

        // A changed list reminds on OK; the box turns the reminder off.
        SelectKeys(dlg->SourceGrid(), {"A-1"}, 0);
        dlg->Button(1243)->click();
        // The flag is still 1 from the block above, so the changed list brings up the reminder.
        // The check box must count even though the reminder is closed with reject.
        WhenModal<CFilterNotSavedDlg>([](CFilterNotSavedDlg* reminder) {
            reminder->CheckBox()->setChecked(true);
            reminder->reject();
        });
        dlg->accept();
        EXPECT_EQ(g_FilterNotSaved, 0);
    }
    EXPECT_TRUE(messages.Empty());
}

// Values shown the German way must not find their way into the condition unchanged. If 2.5 were
// written as 2,5 in a list of values, it would read as 2 and 5, and both of those rows exist in
// the table.
TEST_P(RecordGrids, ListConditionFindsExactlyTheChosenNumbersAndDates)
{
    MessageRecorder messages;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* table;
        QStringList picked; // by the Name column
    } cases[] = {{"nums", {"two and a half"}}, {"nums", {"two and a half", "five"}}, {"dates", {"mar", "jan"}}};
    for (const Case& c : cases) {
        OpenLabelLink(QString::fromLatin1(c.table));
        auto dlg = OpenDialog();
        // Rows are picked by Name, because the text of the keys depends on the locale. For the
        // dates, reading the second of January with day and month swapped would bring up "feb",
        // which was not chosen.
        SelectKeys(dlg->SourceGrid(), c.picked, ColumnOf(dlg->SourceGrid()->Model(), "Name"));
        // Makes sure that each name was found in the grid; a missing one would make the comparison
        // below meaningless.
        ASSERT_EQ(dlg->SourceGrid()->SelectedRows().size(), c.picked.size());
        dlg->Button(1243)->click();
        QStringList names = GridColumn(dlg->ListGrid()->Model(), ColumnOf(dlg->ListGrid()->Model(), "Name"));
        names.sort();
        QStringList expected = c.picked;
        expected.sort();
        EXPECT_EQ(names, expected) << c.table;
        // The next round connects the same global link to its table again.
        g_DatabaseLink.Close();
    }
    EXPECT_TRUE(messages.Empty());
}

TEST_P(RecordGrids, CopyCountsComeFromTheFirstFieldOrTheStore)
{
    MessageRecorder messages;
    OpenLabelLink(QStringLiteral("copies"));
    g_DatabaseLink.m_firstFieldCopies = true;
    auto dlg = OpenDialog();
    dlg->Button(1686)->click();
    // "4 boxes" counts as 4, as the leading number is used. "x" has no number and becomes 0, with
    // the record named in the message.
    EXPECT_EQ(dlg->Quantities().value(QStringLiteral("k1")), 4);
    EXPECT_EQ(dlg->Quantities().value(QStringLiteral("k2")), 0) << "no whole count";
    // Copies that are no whole count are listed as none and named once,
    // with their record, as the record writes them.
    ASSERT_EQ(messages.Ids(), std::vector<int>({65407}));
    EXPECT_EQ(messages.Messages()[0].text,
              QStringLiteral("These records are in the print list with no copies, as their copy quantities are no "
                             "whole number of labels:\nRecord 2 (Code: k2): \"x\"\nType their number of copies into "
                             "the list, or correct them in the data source."));
    messages.Clear();
    g_DatabaseLink.Close();
    g_DatabaseLink.m_firstFieldCopies = false;
    // The second half uses an SQLite store whatever the backend, so running it once is enough.
    if (GetParam() != RecordSource::kSqlite)
        return;
    RecordSource store(RecordSource::kSqlite);
    ASSERT_TRUE(store.Create(QStringLiteral("store"),
                             {QStringLiteral("CREATE TABLE \"store\" (\"Name\" VARCHAR(255) PRIMARY KEY, \"CopyQty\" VARCHAR(255))"),
                              QStringLiteral("INSERT INTO \"store\" VALUES ('a', ' 12'), ('b', NULL)")}));
    ASSERT_TRUE(store.Connect(g_DatabaseLink, false));
    // Mode 1 makes the link an element store. Counts then come from the CopyQty column instead of
    // the first field, and the caption uses string 63314 in place of 63313.
    g_DatabaseLink.m_mode = 1;
    ASSERT_TRUE(g_DatabaseLink.OpenTable(QStringLiteral("store")));
    auto storeDlg = OpenDialog();
    EXPECT_TRUE(storeDlg->SourceGrid()->Caption().startsWith(LoadResString(63314).replace(QLatin1String("%1"), QLatin1String("2"))));
    storeDlg->Button(1686)->click();
    // The blank before the number is ignored, so " 12" gives 12. NULL gives 0 and is reported with
    // an empty text between the quotes.
    EXPECT_EQ(storeDlg->Quantities().value(QStringLiteral("a")), 12);
    EXPECT_EQ(storeDlg->Quantities().value(QStringLiteral("b")), 0);
    ASSERT_EQ(messages.Ids(), std::vector<int>({65407}));
    EXPECT_TRUE(messages.Messages()[0].text.contains(QStringLiteral("\nRecord 2 (Name: b): \"\"\n")))
        << messages.Messages()[0].text.toStdString();
}

// Two reasons shut the print list: the link runs an SQL text of its own, or its table has no key
// field to tell the records apart. The source grid must still show its rows in both cases.
TEST_P(RecordGrids, NoPrintListForAQueryOfItsOwnOrWithoutAKey)
{
    MessageRecorder messages;
    for (bool query : {true, false}) {
        OpenLabelLink(query ? QStringLiteral("parts") : QStringLiteral("dups"));
        if (query)
            g_DatabaseLink.m_sql = QStringLiteral("SELECT * FROM [parts] WHERE [Qty] > 4");
        auto dlg = OpenDialog();
        EXPECT_FALSE(dlg->NoListNote()->isHidden());
        for (int id : {1243, 1686, 1284, 1536, 1196, 1670, 1671, 1311})
            EXPECT_FALSE(dlg->Button(id)->isEnabled()) << id;
        EXPECT_FALSE(dlg->FilterCombo()->isEnabled());
        EXPECT_FALSE(dlg->ListGrid()->isEnabled());
        // Quantities above 4 are 12, 7, 5 and 6, so the query shows four rows; "dups" shows all
        // five.
        EXPECT_EQ(dlg->SourceGrid()->Model()->rowCount(), query ? 4 : 5);
        // Selecting a row usually enables 1243, so this checks that the selection does not
        // override the lock.
        dlg->SourceGrid()->SelectRow(0);
        EXPECT_FALSE(dlg->Button(1243)->isEnabled()) << "selecting does not open the list";
        dlg->accept();
        EXPECT_TRUE(g_FilterList2.IsEmpty());
        g_DatabaseLink.Close();
        // Cleared by hand so that the second round fails for want of a key and not because of the
        // query left over from the first.
        g_DatabaseLink.m_sql.clear();
    }
    EXPECT_TRUE(messages.Empty());
}

// Every test above runs once for each backend, and the fixture decides in SetUp whether that
// backend can be used.
INSTANTIATE_TEST_SUITE_P(Backends, RecordGrids, ::testing::Values(RecordSource::kSqlite, RecordSource::kPostgres),
                         BackendName);
