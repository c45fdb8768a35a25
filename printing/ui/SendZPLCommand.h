#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// A ZPL command to type, or a file of commands to choose (template 320).
// After OK exactly one of the two is set: the command (OK) or the file
// (button 1016).
class SendZPLCommand : public QDialog
{
    Q_OBJECT
public:
    explicit SendZPLCommand(QWidget* parent = nullptr);

    QString m_command; // edit 1009
    QString m_file;    // edit 1011

    // Button 1015: the file-open dialog; the chosen file goes into 1011.
    void OnBrowse();
    // Button 1016: ends with OK when the file exists, else message 63452.
    void OnSendFile();
    // OK: ends with OK when a command is typed, else message 63453.
    void accept() override;

private:
    void ReadControls();

    QLineEdit* m_commandEdit;
    QLineEdit* m_fileEdit;
};
