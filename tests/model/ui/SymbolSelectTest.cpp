#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

#include "app/core/Preferences.h"
#include "model/LogFont.h"
#include "model/ui/SymbolSelect.h"
#include "platform/Ansi.h"
#include "tests/common/TestSupport.h"

TEST(SymbolSelectTest, FacesCharactersAndTheChoice)
{
    ResetPreferences();
    CSymbolSelect dialog;
    QListWidget* faces = dialog.FaceList();
    QComboBox* characters = dialog.CharacterList();
    ASSERT_NE(faces->currentItem(), nullptr);
    EXPECT_EQ(faces->currentItem()->text(), QStringLiteral("BRN Symbol 2"));
    EXPECT_EQ(characters->count(), 222);
    EXPECT_EQ(characters->itemText(0), QStringLiteral("!"));
    EXPECT_EQ(dialog.GetFont().m_logFont.lfHeight, 47);

    // Another face: the same 222 codes in it, the first one selected.
    const QList<QListWidgetItem*> sans = faces->findItems(QStringLiteral("Liberation Sans"), Qt::MatchExactly);
    ASSERT_FALSE(sans.isEmpty());
    characters->setCurrentIndex(10);
    faces->setCurrentItem(sans.first());
    EXPECT_EQ(characters->count(), 222);
    EXPECT_EQ(characters->currentIndex(), 0);
    EXPECT_EQ(dialog.GetFont().m_logFont.lfFaceName, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(characters->font().family(), QStringLiteral("Liberation Sans"));

    // A click beside the items leaves the face chosen.
    faces->clearSelection();
    ASSERT_EQ(faces->selectedItems().size(), 1);
    EXPECT_EQ(faces->selectedItems().first()->text(), QStringLiteral("Liberation Sans"));

    characters->setCurrentIndex('A' - 33);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(FontCharCode(dialog.GetCharacter()), 'A');
    EXPECT_EQ(dialog.GetFont().m_logFont.lfFaceName, QStringLiteral("Liberation Sans"));
    EXPECT_EQ(dialog.GetFont().m_logFont.lfHeight, 47);
}
