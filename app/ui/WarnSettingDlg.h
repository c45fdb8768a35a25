#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;

// A modal warning with a "do not show again" check box (template 557). The
// caller owns the profile value that the box switches off: after DoModal
// (IDOK or IDCANCEL) it reads m_doNotShowAgain and writes the value itself;
// the dialog never reads or writes m_valueName.
class CWarnSettingDlg : public QDialog
{
    Q_OBJECT
public:
    CWarnSettingDlg();
    CWarnSettingDlg(int messageId, const QString& valueName, QWidget* parent = nullptr);
    CWarnSettingDlg(const QString& text, const QString& valueName, QWidget* parent = nullptr);

    // Shows the dialog modally: IDOK or IDCANCEL.
    int DoModal();
    // Fills static 1124 (from the message when one is set) and the check box.
    void OnInitDialog();
    void accept() override;
    // Closes with IDCANCEL, keeping the check box's state.
    void reject() override;
    // Shown, the dialog fills its controls first (once for each DoModal).
    void setVisible(bool visible) override;

    int TemplateId() const { return m_templateId; }
    QLabel* TextLabel() const { return m_label; }
    QCheckBox* CheckBox() const { return m_check; }

    int m_message = 0; // numbered string of the warning, 0 when m_text is given
    QString m_text;
    QString m_valueName;
    bool m_doNotShowAgain = false; // check box 1462

protected:
    struct Template {
        int id;
    };
    CWarnSettingDlg(Template dialogTemplate, QWidget* parent);

private:
    void Build();
    void ReadControls();

    int m_templateId = 557;
    bool m_initialised = false;
    QLabel* m_label = nullptr;
    QCheckBox* m_check = nullptr;
};

// The same warning on template 570.
class CWarnSettingExDlg : public CWarnSettingDlg
{
    Q_OBJECT
public:
    CWarnSettingExDlg();
    CWarnSettingExDlg(int messageId, const QString& valueName, QWidget* parent = nullptr);
    CWarnSettingExDlg(const QString& text, const QString& valueName, QWidget* parent = nullptr);
};

// A message text as the system's message formatting gives it without inserts:
// "%n" a line break, "%t" a tab, "%%" a percent sign, "%0" ends the text;
// numbered inserts stay as they are.
QString FormatMessageText(const QString& text);
