#pragma once

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CDatabaseLink;

// The seven characters with which the link writes names, texts, dates and
// search patterns into SQL (template 305): edits 1445 to 1450 and 1120.
class CSQLDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 305 };
    explicit CSQLDlg(CDatabaseLink& link, QWidget* parent = nullptr);
    // The edits in the order of the link's characters.
    QLineEdit* Edit(int index) const { return m_edits[index]; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CDatabaseLink& m_link;
    QLineEdit* m_edits[7];
};

// The properties of the linked outside source (template 281): its path,
// kind, table or view and text format, with the key field and the
// first-field copies flag that OK takes.
class CDbaseProperties : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 281 };
    explicit CDbaseProperties(CDatabaseLink& link, QWidget* parent = nullptr);

    void accept() override;
    // The database view, when the source has records.
    void OnDatabaseView();

    QLineEdit* m_path;          // 1086
    QLabel* m_kind;             // 1380
    QLabel* m_table;            // 1381
    QComboBox* m_keyField;      // 1235
    QCheckBox* m_firstCopies;   // 1308
    QMap<int, QRadioButton*> m_radios; // 1092 to 1096
    QLineEdit* m_other;         // 1055
    QComboBox* m_charSet;       // 1097
    QCheckBox* m_header;        // 1098
    QPushButton* m_syntax;      // 1196
    QPushButton* m_view;        // 1610

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CDatabaseLink& m_link;
};
