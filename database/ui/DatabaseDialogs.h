#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QLineEdit;

// The notice that a data source's provider is missing or cannot open the file.
class ACEWarning : public QDialog {
    Q_OBJECT
public:
    explicit ACEWarning(const QString& provider, QWidget* parent = nullptr);
};

// The database error dialog: one text, the error's description in quotes.
class CMDACErrorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CMDACErrorDlg(QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString Text() const;

private:
    QLabel* m_text;
};

// The warning about Excel text values that reached 255 characters. With the
// choice flag the operator may go on (Yes, result IDOK) or cancel (IDCANCEL);
// without it only OK is offered.
class CMDACTextWarnDlg : public QDialog {
    Q_OBJECT
public:
    CMDACTextWarnDlg(const QString& file, const QString& fields, bool choice, QWidget* parent = nullptr);
    QPushButton* YesButton() const { return m_yes; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QPushButton* m_yes;
    QPushButton* m_cancel;
    QPushButton* m_ok;
};

// Asks for the password of a connection string; the text is never echoed.
class CConnectionPasswordDlg : public QDialog {
    Q_OBJECT
public:
    // Asked again after a refused login, it says so first; the field starts
    // empty every time.
    explicit CConnectionPasswordDlg(const QString& connection, QWidget* parent = nullptr, bool refusedBefore = false);
    QString Password() const;
    QLineEdit* PasswordEdit() const { return m_password; }

private:
    QLineEdit* m_password;
};

// Puts these dialogs in place of the headless message boxes of the database
// link and the shared error reporter.
void InstallDatabaseDialogs();

class QListWidget;
class CDatabaseLink;
// Fills a list with the descriptions of the data-source kinds, in table
// order, and selects the link's kind.
void FillKindList(const CDatabaseLink& link, QListWidget* list);
