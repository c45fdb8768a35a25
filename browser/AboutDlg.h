#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace halvane
{
// "About Halvane": the version, the copyright warning and the OEM text.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(const QString& oemText, QWidget* parent = nullptr);
    ~CAboutDlg() override;

    QLabel* m_version; // 1065
    QLabel* m_warning; // 1316
    QPlainTextEdit* m_oemText; // 1460
};

// "Preferences": the thumbnail width and height, each 50..2000.
class CPreferenceDlg : public QDialog
{
    Q_OBJECT
public:
    CPreferenceDlg(int width, int height, QWidget* parent = nullptr);
    ~CPreferenceDlg() override;

    // Ends with OK only when both values lie within 50..2000; otherwise says
    // so and puts the focus on the wrong one.
    void OnOK();

    int m_width;
    int m_height;
    QLineEdit* m_widthEdit; // 1002
    QLineEdit* m_heightEdit; // 1004
    QSpinBox* m_widthSpin; // 1003
    QSpinBox* m_heightSpin; // 1005
};
}
