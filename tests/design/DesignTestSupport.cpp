/*
 * Helpers shared by the design tests: they show a canvas or a whole frame, act on dialogs that
 * block their caller, imitate typing and choosing, and prepare pictures and data files. The dialog
 * helpers only queue or install an action, so a test calls them before the step that opens the
 * dialog.
 */
#include "tests/design/DesignTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "app/MainFrame.h"
#include "barcode/UccEanData.h"
#include "database/DatabaseLink.h"
#include "design/DataSourcePanel.h"
#include "design/DesignView.h"
#include "model/SignData.h"

// The size is set and the view shown before OnInitialUpdate, so the first layout already works
// with the final size.
void ShowCanvas(CDesignView& view, int width, int height)
{
    view.resize(width, height);
    view.show();
    view.OnInitialUpdate();
}

// The suffix of the name decides the picture format, so it must be one that Qt can write.
QString BlackPictureFile(const QTemporaryDir& dir, const QString& name, int width, int height)
{
    const QString path = dir.filePath(name);
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::black);
    EXPECT_TRUE(picture.save(path)) << path.toStdString();
    return path;
}

std::unique_ptr<CMainFrame> ShowFrame(CSignData& document, int width, int height)
{
    auto frame = std::make_unique<CMainFrame>(&document);
    frame->resize(width, height);
    frame->show();
    frame->GetDesignView()->OnInitialUpdate();
    return frame;
}

// Queue this before the blocking call. If no modal window is open when the timer fires, the action
// is dropped without an error.
void WhenOpen(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act] {
        if (QWidget* w = QApplication::activeModalWidget())
            act(w);
    });
}

// A popup such as a menu is taken before a modal dialog, since it can be open on top of one.
void WhenPopupOrModalOpen(std::function<void(QWidget*)> act)
{
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (w)
            act(w);
    });
}

void TypeOverOrClear(QLineEdit* edit, const QString& text)
{
    // Empty text has no keys to type, so the old content is selected and deleted with Backspace.
    if (text.isEmpty()) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        TypeOver(edit, text);
    }
}

void EnterText(QLineEdit* edit, const QString& text)
{
    TypeOverOrClear(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

void ChooseEntry(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so it is emitted here.
    emit combo->activated(index);
}

void ChooseSourceKind(CDataSourcePanel* panel, int kind)
{
    QComboBox* list = panel->m_kindList;
    const int index = list->findData(kind);
    // findData gives -1 for a kind that the list does not offer.
    ASSERT_GE(index, 0) << kind;
    ChooseEntry(list, index);
}

// The callback keeps a reference to modes, so that vector must live as long as the callback is
// installed. With ok false the list stays untouched.
void AnswerGS1Editor(std::vector<int>& modes, bool ok, std::vector<std::pair<int, QString>> fields)
{
    modes.clear();
    CUccEanData::SetDialog([&modes, ok, fields](QWidget*, CUccSubStringArray& list, int mode) {
        modes.push_back(mode);
        if (!ok)
            return false;
        list.RemoveAll();
        for (const auto& [ai, value] : fields) {
            auto* s = new tagUCCSUBSTRING;
            s->appId = ai;
            s->value = value;
            s->currentValue = value;
            list.Add(s);
        }
        return true;
    });
}

::testing::AssertionResult OpenTextTable(const QTemporaryDir& dir, const QByteArray& rows)
{
    const QString data = dir.filePath(QStringLiteral("stock.csv"));
    {
        // The scope closes the file, so all rows are on disk before the link reads it.
        QFile file(data);
        if (!file.open(QIODevice::WriteOnly))
            return ::testing::AssertionFailure() << "cannot write " << data.toStdString();
        file.write(rows);
    }
    g_DatabaseLink.SetKind(kSourceKindText);
    // The first row is taken as column names, so rows has to start with them.
    g_DatabaseLink.m_header = true;
    if (!g_DatabaseLink.Connect(data, true))
        return ::testing::AssertionFailure() << "cannot connect to " << data.toStdString();
    QString table;
    if (!g_DatabaseLink.GetFileTableName(table))
        return ::testing::AssertionFailure() << "no table name for " << data.toStdString();
    if (!g_DatabaseLink.OpenTable(table))
        return ::testing::AssertionFailure() << "cannot open " << table.toStdString();
    // Marks the link as an outside source, as the commands expect after a finished wizard.
    g_DatabaseLink.m_mode = 0;
    return ::testing::AssertionSuccess();
}
