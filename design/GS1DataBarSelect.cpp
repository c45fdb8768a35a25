/*
 * Offers six variants as radio buttons and keeps the chosen one as an index from 0. The index is
 * written only in accept, so the caller reads GetIndex after OK; Cancel leaves it unchanged. F1
 * opens the dialog's help.
 */
#include "design/GS1DataBarSelect.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/Help.h"
#include "platform/StringTable.h"

CGS1DataBarSelect::CGS1DataBarSelect(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(LoadResString(64688));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    // One index drives the caption, control number, group id and array slot: i = 2 gives string
    // 64691 and control 1635. The string resources must keep this order.
    for (int i = 0; i < kVariantCount; ++i) {
        auto* button = new QRadioButton(LoadResString(64689 + i), this);
        button->setObjectName(QString::number(IDC_FIRST + i));
        group->addButton(button, i);
        layout->addWidget(button);
        m_buttons[size_t(i)] = button;
    }
    // The member starts at 0, so the first variant is the one offered.
    m_buttons[size_t(m_index)]->setChecked(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CGS1DataBarSelect::accept()
{
    for (int i = 0; i < kVariantCount; ++i)
        if (m_buttons[size_t(i)]->isChecked())
            m_index = i;
    QDialog::accept();
}

int CGS1DataBarSelect::OnHelpInfo(int contextId)
{
    const int context = contextId ? contextId : kHelpContext;
    ShowHelp(context);
    return context;
}

void CGS1DataBarSelect::keyPressEvent(QKeyEvent* event)
{
    // F1 ends here; other keys go on to QDialog, which handles Enter and Escape.
    if (event->key() == Qt::Key_F1) {
        OnHelpInfo(0);
        return;
    }
    QDialog::keyPressEvent(event);
}
