#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

// The long-text editor (template 464): a modal dialog with one multi-line
// edit, 1049. The caller sets the text (and, for a value it must not change,
// the read-only flag) before exec() and takes the text after OK; Cancel
// leaves the text as it was set. Line breaks come back as "\n".
//
//     CEditDialog dialog(parent);
//     dialog.SetText(value);
//     dialog.SetReadOnly(fromDatabase);
//     if (dialog.exec() == QDialog::Accepted)
//         value = dialog.GetText();
class CEditDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CEditDialog(QWidget* parent = nullptr);

    void SetText(const QString& text) { m_text = text; }
    const QString& GetText() const { return m_text; }
    // Read-only: the edit is disabled and shows the text only.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool IsReadOnly() const { return m_readOnly; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_edit;
    QString m_text;
    bool m_readOnly = false;
};
