#include <QCheckBox>
#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/ui/WarnSettingDlg.h"
#include "platform/MessageBox.h"

TEST(WarnSettingDlg, ReturnsTheBoxStateAfterOkAndCancel)
{
    const struct {
        bool tick;
        bool ok;
    } cases[] = { { true, true }, { false, true }, { true, false }, { false, false } };
    for (const auto& c : cases) {
        CWarnSettingDlg dialog(63451, QStringLiteral("PrinterSelectionWarning"));
        QTimer::singleShot(0, &dialog, [&dialog, c] {
            EXPECT_TRUE(dialog.TextLabel()->text().startsWith(QStringLiteral("You have chosen another printer")));
            dialog.CheckBox()->setChecked(c.tick);
            if (c.ok)
                dialog.accept();
            else
                dialog.reject();
        });
        EXPECT_EQ(dialog.DoModal(), c.ok ? IDOK : IDCANCEL);
        EXPECT_EQ(dialog.m_doNotShowAgain, c.tick) << c.tick << c.ok;
        EXPECT_EQ(dialog.m_valueName, QStringLiteral("PrinterSelectionWarning"));
    }
}

TEST(WarnSettingDlg, ThreeConstructorsAndTheTwoTemplates)
{
    CWarnSettingDlg plain;
    EXPECT_EQ(plain.m_message, 0);
    EXPECT_TRUE(plain.m_text.isEmpty());
    EXPECT_TRUE(plain.m_valueName.isEmpty());
    EXPECT_FALSE(plain.m_doNotShowAgain);
    EXPECT_EQ(plain.TemplateId(), 557);

    CWarnSettingExDlg text(QStringLiteral("Line one%nLine two%0 never shown"), QStringLiteral("Key"));
    EXPECT_EQ(text.TemplateId(), 570);
    EXPECT_EQ(text.m_message, 0);
    text.OnInitDialog();
    EXPECT_EQ(text.TextLabel()->text(), QStringLiteral("Line one%nLine two%0 never shown"))
        << "a text given as text is shown as it is";

    CWarnSettingExDlg numbered(63454, QStringLiteral("PrinterSettingModifiedWarning"));
    numbered.OnInitDialog();
    EXPECT_EQ(numbered.m_text, numbered.TextLabel()->text());
    EXPECT_TRUE(numbered.m_text.startsWith(QStringLiteral("The printer settings have changed")));
    EXPECT_EQ(numbered.TextLabel()->objectName(), QStringLiteral("1124"));
    EXPECT_EQ(numbered.CheckBox()->objectName(), QStringLiteral("1462"));
}

TEST(WarnSettingDlg, MessageFormattingWithoutInserts)
{
    EXPECT_EQ(FormatMessageText(QStringLiteral("100%% sure%nnow%0 cut")), QStringLiteral("100% sure\nnow"));
    EXPECT_EQ(FormatMessageText(QStringLiteral("keep %1 as it is%")), QStringLiteral("keep %1 as it is%"));
}

// The warning shows every line of its text: the dialog takes its size with
// the text in place, the wrapped lines of the longest warning included.
TEST(WarnSettingDlg, TheWholeTextFitsItsLabel)
{
    const auto fits = [](const CWarnSettingDlg& dialog) {
        const QLabel* label = dialog.TextLabel();
        return label->height() >= label->heightForWidth(label->width());
    };
    for (const int message : { 63451, 63454 }) {
        SCOPED_TRACE(message);
        CWarnSettingDlg dialog(message, QStringLiteral("PrinterSelectionWarning"));
        bool shownWhole = false;
        QTimer::singleShot(0, &dialog, [&] {
            shownWhole = fits(dialog);
            EXPECT_TRUE(shownWhole) << "the label is " << dialog.TextLabel()->height() << " high of the "
                                    << dialog.TextLabel()->heightForWidth(dialog.TextLabel()->width())
                                    << " its text needs";
            dialog.reject();
        });
        dialog.DoModal();
        EXPECT_TRUE(shownWhole);

        // Shown without DoModal, as a modeless warning.
        CWarnSettingExDlg shown(message, QStringLiteral("PrinterSelectionWarning"));
        shown.show();
        EXPECT_TRUE(fits(shown)) << "the label is " << shown.TextLabel()->height() << " high of the "
                                 << shown.TextLabel()->heightForWidth(shown.TextLabel()->width())
                                 << " its text needs, " << shown.TextLabel()->width() << " wide, in "
                                 << shown.width() << "x" << shown.height();
    }
}
