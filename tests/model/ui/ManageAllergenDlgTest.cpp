#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "model/AllergenList.h"
#include "model/ui/ManageAllergenDlg.h"

namespace
{

class ManageAllergenDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_AllergenList.RemoveAll();
        g_AllergenList.AddEntry(QStringLiteral("MILK"));
        g_AllergenList.AddEntry(QStringLiteral("EGG"));
        g_AllergenList.AddException(QStringLiteral("COCOA BUTTER"));
    }
    void TearDown() override { g_AllergenList.RemoveAll(); }

    static QStringList Items(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
};

} // namespace

TEST_F(ManageAllergenDlgTest, OpensWithBothLists)
{
    ManageAllergenDlg dlg;
    EXPECT_EQ(Items(dlg.m_allergenList), QStringList({ "EGG", "MILK" }));
    EXPECT_EQ(Items(dlg.m_exceptionList), QStringList { "COCOA BUTTER" });
}

TEST_F(ManageAllergenDlgTest, AddingRefusalsShowInTheMessageLines)
{
    ManageAllergenDlg dlg;
    dlg.m_allergenEdit->setText(QStringLiteral("   "));
    dlg.OnAddAllergen();
    EXPECT_EQ(dlg.m_allergenMessage->text(), QStringLiteral("An allergen cannot be an empty string."));
    dlg.m_allergenEdit->setText(QStringLiteral("cocoa butter"));
    dlg.OnAddAllergen();
    EXPECT_EQ(
        dlg.m_allergenMessage->text(), QStringLiteral("An allergen or an  exception with same text aleady exists."));

    dlg.m_allergenEdit->setText(QStringLiteral("sesame*"));
    dlg.OnAddAllergen();
    EXPECT_TRUE(dlg.m_allergenMessage->text().isEmpty());
    EXPECT_EQ(dlg.m_allergenList->item(0)->text(), QStringLiteral("SESAME*"));
    EXPECT_TRUE(dlg.m_allergenList->item(0)->isSelected());
    EXPECT_EQ(g_AllergenList.m_prefixWords, QStringList { "SESAME" });
    EXPECT_TRUE(g_AllergenList.m_allergensChanged);

    dlg.m_exceptionEdit->setText(QStringLiteral("milk"));
    dlg.OnAddException();
    EXPECT_EQ(
        dlg.m_exceptionMessage->text(), QStringLiteral("An exception or an allergen  with same text aleady exists."));
    dlg.m_exceptionEdit->setText(QStringLiteral("nut*"));
    dlg.OnExceptionEditChanged();
    EXPECT_EQ(dlg.m_exceptionMessage->text(), QStringLiteral("An exception cannot end with '*'"));
    EXPECT_FALSE(dlg.m_addException->isEnabled());
    dlg.m_exceptionEdit->setText(QStringLiteral("nutmeg"));
    dlg.OnExceptionEditChanged();
    EXPECT_TRUE(dlg.m_addException->isEnabled());
    dlg.OnAddException();
    EXPECT_EQ(Items(dlg.m_exceptionList), QStringList({ "COCOA BUTTER", "NUTMEG" }));
}

TEST_F(ManageAllergenDlgTest, TypingAnExistingEntrySelectsIt)
{
    ManageAllergenDlg dlg;
    dlg.m_allergenEdit->setText(QStringLiteral("milk"));
    dlg.OnAllergenEditChanged();
    ASSERT_EQ(dlg.m_allergenList->selectedItems().size(), 1);
    EXPECT_EQ(dlg.m_allergenList->selectedItems().first()->text(), QStringLiteral("MILK"));
    EXPECT_FALSE(dlg.m_addAllergen->isEnabled());
    EXPECT_TRUE(dlg.m_replaceAllergen->isEnabled());
    EXPECT_TRUE(dlg.m_removeAllergen->isEnabled());
    EXPECT_EQ(dlg.m_allergenEdit->text(), QStringLiteral("milk")); // the typed text stays

    dlg.m_allergenEdit->setText(QStringLiteral("milky"));
    dlg.OnAllergenEditChanged();
    EXPECT_TRUE(dlg.m_allergenList->selectedItems().isEmpty());
    EXPECT_TRUE(dlg.m_addAllergen->isEnabled());
    EXPECT_FALSE(dlg.m_removeAllergen->isEnabled());
}

TEST_F(ManageAllergenDlgTest, ReplaceAndRemove)
{
    ManageAllergenDlg dlg;
    dlg.m_allergenList->setCurrentRow(1, QItemSelectionModel::ClearAndSelect); // MILK
    EXPECT_EQ(dlg.m_allergenEdit->text(), QStringLiteral("MILK"));
    dlg.m_allergenEdit->setText(QStringLiteral("whey"));
    dlg.OnReplaceAllergen();
    EXPECT_EQ(Items(dlg.m_allergenList), QStringList({ "WHEY", "EGG" }));
    EXPECT_EQ(g_AllergenList.m_exactWords, QStringList({ "WHEY", "EGG" }));

    dlg.m_allergenList->selectAll();
    EXPECT_TRUE(dlg.m_allergenEdit->text().isEmpty());
    EXPECT_FALSE(dlg.m_replaceAllergen->isEnabled());
    dlg.OnRemoveAllergens();
    EXPECT_EQ(dlg.m_allergenList->count(), 0);
    EXPECT_FALSE(dlg.m_removeAllergen->isEnabled());

    dlg.m_exceptionList->selectAll();
    dlg.OnRemoveExceptions();
    EXPECT_EQ(dlg.m_exceptionList->count(), 0);
    EXPECT_TRUE(g_AllergenList.m_exceptions.empty());
    // Cancel keeps what was changed.
    dlg.reject();
    EXPECT_TRUE(g_AllergenList.m_entries.isEmpty());
}
