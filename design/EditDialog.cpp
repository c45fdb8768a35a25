/*
 * Shows a modal box around one multi-line edit and hands the text back. The caller's text waits in
 * m_text until the dialog is shown, and returns there only when OK is pressed.
 */
#include "design/EditDialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "model/Helpers.h"
#include "platform/WaitCursor.h"

CEditDialog::CEditDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog464"));
    setWindowTitle(tr("Edit Text"));
    auto* layout = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("1049"));
    m_edit->setMinimumSize(420, 240);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEditDialog::reject);
    layout->addWidget(buttons);
}

void CEditDialog::showEvent(QShowEvent* event)
{
    // Spontaneous shows come from the window system, such as restoring a minimised window;
    // refilling then would overwrite what was typed.
    if (!event->spontaneous()) {
        CWaitCursor wait;
        m_edit->setPlainText(NormalizeLineBreaks(m_text));
        m_edit->setEnabled(!m_readOnly);
    }
    QDialog::showEvent(event);
}

void CEditDialog::accept()
{
    // A read-only text keeps the line breaks it was set with.
    if (!m_readOnly)
        m_text = m_edit->toPlainText();
    QDialog::accept();
}
