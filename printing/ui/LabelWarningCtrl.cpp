/*
 * Builds a panel around a single word-wrapped warning text taken from the string table. Create
 * makes the label first and then has OnInitDialog set its bold font, so OnInitDialog must not run
 * before m_text exists.
 */
#include "printing/ui/LabelWarningCtrl.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/StringTable.h"

CLabelWarningCtrl::CLabelWarningCtrl(QWidget* parent) : CPrintPanel(1806, parent) { }

bool CLabelWarningCtrl::Create(CPrintView* pane)
{
    AttachPane(pane);
    m_text = new QLabel(LoadResString(65302), this);
    m_text->setObjectName(QStringLiteral("1804"));
    m_text->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(m_text);
    // With side margins of 6 the text gets at most 288 pixels and wraps there.
    setFixedWidth(300);
    OnInitDialog();
    FinishCreate(pane);
    return true;
}

void CLabelWarningCtrl::OnInitDialog()
{
    // The program maps this face onto the sans face it ships.
    m_boldFont = QFont(QStringLiteral("MS Sans Serif"));
    m_boldFont.setPixelSize(12);
    m_boldFont.setWeight(QFont::Bold);
    m_boldFont.setStyleHint(QFont::SansSerif);
    m_text->setFont(m_boldFont);
}
