#pragma once

#include <QDialog>
#include <QString>

#include "database/ViewList.h"

class CDatabaseLink;
class QListWidget;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The named-view dialog (template 444): adds, changes, deletes and tests the
// views of its own list and chooses one with OK. The caller hands the list
// in before it runs and takes it back afterwards; Test opens the statement on
// the link the caller hands it. Widgets carry their control numbers as
// object names.
class CViewListDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 444 };
    explicit CViewListDlg(CDatabaseLink& link, QWidget* parent = nullptr);

    // IDOK with the chosen name set, or IDCANCEL.
    int DoModal();
    // Fills the list box from the dialog's list (run when the dialog opens).
    void OnInitDialog();

    CViewList m_viewList;
    QString m_chosenName;

protected:
    // The operations that the list box and the buttons reach, in slot order.
    virtual void OnSelChange();
    virtual void OnAdd();
    virtual void OnChange();
    virtual void OnDelete();
    virtual void OnTest();
    // OK ends the dialog only with a view selected.
    void accept() override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateControls();
    QString SelectedName() const;
    void SelectRow(int row);

    CDatabaseLink& m_link;
    bool m_initialised = false;
    QListWidget* m_list;
    QLineEdit* m_name;
    QPlainTextEdit* m_statement;
    QPushButton* m_add;
    QPushButton* m_change;
    QPushButton* m_delete;
    QPushButton* m_test;
    QPushButton* m_ok;
};
