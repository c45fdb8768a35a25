#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

// The about box (template 101, command 57664): the program's name with its
// version, the copyright line and the OEM file's about text, which is hidden
// when the OEM file gives none.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    // The version the about box names.
    static constexpr double kVersion = 6.02;

    explicit CAboutDlg(QWidget* parent = nullptr);

    int DoModal();
    // Fills 1065, 1316 and 1460; run by the constructor.
    void OnInitDialog();

    QLabel* VersionLabel() const { return m_version; }
    QLabel* CopyrightLabel() const { return m_copyright; }
    QPlainTextEdit* OemText() const { return m_oemText; }

private:
    QLabel* m_version = nullptr;
    QLabel* m_copyright = nullptr;
    QPlainTextEdit* m_oemText = nullptr;
};
