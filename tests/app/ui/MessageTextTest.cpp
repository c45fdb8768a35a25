// Message texts as the program's windows show them: a file's name keeps every
// "&" it has, in the message box, the missing-file question, the data
// source's dialogs and the progress window, with the program's caption
// letters at work; and the data source's dialogs give a long reason the width
// that a message box gives it.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/Application.h"
#include "app/ui/CaptionBuddies.h"
#include "app/ui/FileSearch.h"
#include "app/ui/ProgressWindow.h"
#include "database/ui/DatabaseDialogs.h"
#include "model/Helpers.h"
#include "tests/common/TestSupport.h"

namespace
{
const QString kName = QStringLiteral("Smith & Sons A&B.jpg");

// The label of the message box that shows next, read once the program's
// handling of its showing is over, then the box closed.
void ReadNextMessageBox(std::function<void(QMessageBox*)> read, int triesLeft = 6000)
{
    QTimer::singleShot(10, [read, triesLeft] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (triesLeft > 0)
                ReadNextMessageBox(read, triesLeft - 1);
            else
                ADD_FAILURE() << "no message box";
            return;
        }
        // After what its showing queued (the caption letters), not before.
        QPointer<QMessageBox> shown(box);
        QMetaObject::invokeMethod(
            box,
            [shown, read] {
                if (!shown)
                    return;
                read(shown);
                shown->done(QMessageBox::Ok);
            },
            Qt::QueuedConnection);
    });
}

QLabel* TextOf(QMessageBox* box)
{
    return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

// Shows the window as the program shows it and lets what its showing queued
// run.
void ShowAndSettle(QWidget* window)
{
    window->show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class MessageTextTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallCaptionBuddies(); }
};
} // namespace

TEST_F(MessageTextTest, AFileNameKeepsEveryAmpersandInEveryMessageWindow)
{
    const QString text = FormatResString(63004, { kName });
    QString shown;
    ReadNextMessageBox([&shown](QMessageBox* box) {
        QLabel* label = TextOf(box);
        ASSERT_NE(label, nullptr);
        shown = label->text();
        EXPECT_EQ(label->buddy(), nullptr);
    });
    EXPECT_EQ(ShowMessageBox({ 63004, text, MB_OK | MB_ICONWARNING, 63004 }), IDOK);
    EXPECT_EQ(shown, text);

    const QString path = QStringLiteral("/srv/labels/") + kName;
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        const char* label;
        QString text;
    } windows[] = {
        { "missing-file question", [&path] { return std::make_unique<CFileSearch>(path, GivingUp::kOpenFails); },
            "1086", path },
        { "database error", [&path] {
              auto dialog = std::make_unique<CMDACErrorDlg>();
              dialog->SetText(QStringLiteral("\"%1\"").arg(path));
              return dialog;
          },
            "1256", QStringLiteral("\"%1\"").arg(path) },
        { "text warning", [&path] { return std::make_unique<CMDACTextWarnDlg>(path, kName, true); }, "1086", path },
        { "progress", [&path] {
              auto window = std::make_unique<CProgressDlgWindow>(nullptr);
              window->StatusLabel()->setText(path);
              return window;
          },
            "1049", path },
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        std::unique_ptr<QWidget> window = w.make();
        ShowAndSettle(window.get());
        auto* label = window->findChild<QLabel*>(QLatin1String(w.label));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), w.text);
        EXPECT_EQ(label->buddy(), nullptr);
    }
}

// A reason as long as a reader's gives the data source's dialogs the width a
// message box gives it, not a tall column of a few words a line.
TEST_F(MessageTextTest, TheDataSourcesDialogsGiveALongReasonTheWidthOfAMessageBox)
{
    const QString reason = QStringLiteral(
        "\"The file /srv/data/parts.db could not be read: the database disk image is malformed, and the rows "
        "after row 1204 of the table Parts are not there. Restore the file from a backup or export it again "
        "from the program that keeps it.\"");
    int boxWidth = 0;
    int boxHeight = 0;
    ReadNextMessageBox([&](QMessageBox* box) {
        QLabel* label = TextOf(box);
        ASSERT_NE(label, nullptr);
        boxWidth = label->width();
        boxHeight = label->height();
    });
    ShowMessageBox({ 0, reason, MB_OK | MB_ICONWARNING, -1 });
    ASSERT_GT(boxWidth, 0);

    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>(const QString&)> make;
        const char* label; // empty: the dialog's first text
    } dialogs[] = {
        { "database error",
            [](const QString& text) {
                auto dialog = std::make_unique<CMDACErrorDlg>();
                dialog->SetText(text);
                return dialog;
            },
            "1256" },
        { "provider warning", [](const QString& text) { return std::make_unique<ACEWarning>(text); }, "" },
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        std::unique_ptr<QWidget> dialog = d.make(reason);
        ShowAndSettle(dialog.get());
        QLabel* label = *d.label ? dialog->findChild<QLabel*>(QLatin1String(d.label)) : dialog->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_GE(label->width(), boxWidth * 9 / 10) << "the dialog is " << dialog->width() << " pixels wide";
        EXPECT_LE(label->height(), boxHeight * 3 / 2);
        const int lines = label->height() / label->fontMetrics().lineSpacing();
        EXPECT_LE(lines, 6) << "the reason stands in a column";
    }
    // A short reason is not spread over that width.
    CMDACErrorDlg small;
    small.SetText(QStringLiteral("\"Busy.\""));
    ShowAndSettle(&small);
    auto* busy = small.findChild<QLabel*>(QStringLiteral("1256"));
    ASSERT_NE(busy, nullptr);
    EXPECT_LT(busy->minimumWidth(), boxWidth / 2);
}
