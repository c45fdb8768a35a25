/*
 * Checks small database dialogs by their widgets: which buttons a text warning offers, that a
 * password field hides its input, and that the list of kinds is refilled with the link's kind
 * selected.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "database/ui/DatabaseDialogs.h"
#include "platform/MessageBox.h"

TEST(DatabaseDialogs, TextWarningOffersTheChoiceOnlyWhenAsked)
{
    CMDACTextWarnDlg choice(QStringLiteral("C:\\x.xls"), QStringLiteral("Notes"), true);
    // isHidden is used because the dialog is not shown yet; isVisible would be false for every
    // button at this point.
    EXPECT_FALSE(choice.YesButton()->isHidden());
    EXPECT_FALSE(choice.CancelButton()->isHidden());
    EXPECT_TRUE(choice.OkButton()->isHidden());
    EXPECT_EQ(choice.findChild<QLabel*>(QStringLiteral("1086"))->text(), QStringLiteral("C:\\x.xls"));
    // Queued before exec, which blocks until a button closes the dialog.
    QTimer::singleShot(0, choice.YesButton(), &QPushButton::click);
    EXPECT_EQ(choice.exec(), IDOK);

    CMDACTextWarnDlg plain(QStringLiteral("C:\\x.xls"), QStringLiteral("Notes"), false);
    EXPECT_TRUE(plain.YesButton()->isHidden());
    EXPECT_TRUE(plain.CancelButton()->isHidden());
    EXPECT_FALSE(plain.OkButton()->isHidden());
    QTimer::singleShot(0, plain.OkButton(), &QPushButton::click);
    EXPECT_EQ(plain.exec(), IDOK);
}

TEST(DatabaseDialogs, PasswordIsNeverEchoed)
{
    CConnectionPasswordDlg dlg(QStringLiteral("DSN=x;PWD=;"));
    EXPECT_EQ(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);
    dlg.PasswordEdit()->setText(QStringLiteral("abc"));
    EXPECT_EQ(dlg.Password(), QStringLiteral("abc"));
}

#include <QListWidget>

#include "database/DatabaseLink.h"

TEST(DatabaseDialogs, KindListSelectsTheLinksKind)
{
    CDatabaseLink link;
    link.SetKind(12);
    QListWidget list;
    list.addItem(QStringLiteral("stale"));
    FillKindList(link, &list);
    // The stale entry must be gone, otherwise there would be 15 rows and each kind would sit one
    // row too low. The row number equals the kind, so kind 12 selects row 12.
    ASSERT_EQ(list.count(), 14);
    EXPECT_EQ(list.item(2)->text(), QStringLiteral("dBASE IV   (*.dbf)"));
    EXPECT_EQ(list.currentRow(), 12);
}
