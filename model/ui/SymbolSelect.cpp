#include "model/ui/SymbolSelect.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/core/Preferences.h"
#include "model/ui/FontPicker.h"
#include "platform/Ansi.h"

CSymbolSelect::CSymbolSelect(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Symbol"));
    m_faces = new QListWidget(this);
    m_faces->setObjectName(QStringLiteral("faceList"));
    m_characters = new QComboBox(this);
    m_characters->setObjectName(QStringLiteral("characterList"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_faces, 1);
    layout->addWidget(m_characters);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSymbolSelect::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSymbolSelect::reject);

    m_font.SetLogFont(&g_SymbolLogFont);
    FontPickerControls controls;
    controls.list = m_faces;
    FontPicker::FillControls(m_font, true, controls);
    // The characters are shown large enough to tell symbols apart.
    m_font.SetHeight(47, true);
    FillCharacters();
    connect(m_faces, &QListWidget::itemSelectionChanged, this, &CSymbolSelect::OnFaceChanged);
    m_initialising = false;
}

void CSymbolSelect::FillCharacters()
{
    m_characters->clear();
    m_characters->setFont(m_font.MakeQFont());
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const char byte = char(code);
        m_characters->addItem(FromAnsi(&byte, 1));
    }
    m_characters->setCurrentIndex(0);
}

void CSymbolSelect::OnFaceChanged()
{
    if (m_initialising)
        return;
    QListWidgetItem* item = m_faces->currentItem();
    if (!item || !item->isSelected()) {
        // A face is always chosen: a click beside the items selects the last one again.
        const int row = m_rememberedFace >= 0 ? m_rememberedFace : m_faces->currentRow() >= 0 ? m_faces->currentRow() : 0;
        if (row < m_faces->count()) {
            const QSignalBlocker block(m_faces);
            m_faces->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        }
        return;
    }
    if (m_faces->row(item) == m_rememberedFace)
        return;
    m_rememberedFace = m_faces->row(item);
    FontPickerControls controls;
    controls.list = m_faces;
    FontPicker::ApplyFaceSelection(m_font, controls);
    FillCharacters();
}

void CSymbolSelect::accept()
{
    const QString entry = m_characters->currentText();
    m_character = entry.isEmpty() ? QChar() : entry.front();
    QDialog::accept();
}
