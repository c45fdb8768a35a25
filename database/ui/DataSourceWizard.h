#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

#include "database/DatabaseLink.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeView;
class CDataSourceSheet;
class CListCtrlEx;

// One page of the data-source wizard. It works on the sheet's link; Next and
// Back answer the template number of the page to go to, or -1 to stay.
// Widgets carry their control numbers as object names.
class CDbasePage : public QWidget {
    Q_OBJECT
public:
    CDbasePage(CDataSourceSheet& sheet, int templateId);
    int TemplateId() const { return m_templateId; }
    virtual void OnSetActive() {}
    virtual int OnWizardNext() { return -1; }
    virtual int OnWizardBack() { return -1; }
    // Finish on this page; false keeps the wizard open.
    virtual bool OnWizardFinish() { return false; }

protected:
    CDatabaseLink& Link() const;
    CDataSourceSheet& m_sheet;
    // Connects the link to a file or connection string as the wizard does:
    // a source other than the link's own starts from a closed link.
    bool ConnectSource(const QString& path);
    // After a file was connected: the page that follows, or -1 to stay.
    int RouteAfterConnect();

private:
    int m_templateId;
};

// The data-source wizard: pages 1 to 5, and 6 when a field is asked for.
// Navigation goes by template number, so Back may lead to a page never
// visited (page 5 of a dBASE source goes back to the file browser).
class CDataSourceSheet : public QDialog {
    Q_OBJECT
public:
    enum WizardButton { kBack = 1, kNext = 2, kFinish = 4 };
    CDataSourceSheet(CDatabaseLink& link, bool askField, QWidget* parent = nullptr);
    ~CDataSourceSheet() override;

    CDatabaseLink& Link() const { return m_link; }
    bool AsksField() const { return m_askField; }
    void SetWizardButtons(int buttons);
    CDbasePage* Page(int templateId) const { return m_pages.value(templateId); }
    int CurrentId() const { return m_current; }
    CDbasePage* CurrentPage() const { return Page(m_current); }
    void ShowPage(int templateId);
    void Next();
    void Back();
    void Finish();
    // The field chosen on page 6.
    QString m_field;

    QPushButton* m_backButton;
    QPushButton* m_nextButton;
    QPushButton* m_finishButton;
    QPushButton* m_cancelButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void AddPage(CDbasePage* page);

    CDatabaseLink& m_link;
    bool m_askField;
    QStackedWidget* m_stack;
    QMap<int, CDbasePage*> m_pages;
    int m_current = -1;
    int m_buttons = 0;
};

// Page 1 (152): the kind, and its file or connection.
class CDbasePage1 : public CDbasePage {
    Q_OBJECT
public:
    explicit CDbasePage1(CDataSourceSheet& sheet);
    void OnSetActive() override;
    int OnWizardNext() override;
    QListWidget* m_kinds;
    QPushButton* m_syntax;

private:
    bool m_initialised = false;
};

// Page 2 (153): a folder tree and the files of the chosen folder.
class CDbasePage2 : public CDbasePage {
    Q_OBJECT
public:
    explicit CDbasePage2(CDataSourceSheet& sheet);
    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override { return 152; }

    // Selects the folder of the path, or its nearest existing folder, and
    // with a file name in the path that file's list item.
    void GoToPath(const QString& path);
    // The folder the tree has selected (local path), empty when none.
    QString SelectedFolder() const;
    void FillList();
    void SetReportView(bool report);
    void SortBy(int column);

    QString m_pattern;
    bool m_allFiles = false;
    bool m_reportView = false;
    int m_sortColumn = 0;
    bool m_descending = false;

    QTreeView* m_tree;
    QFileSystemModel* m_folders;
    CListCtrlEx* m_list;
    QLineEdit* m_name;
    QToolButton* m_report;
    QToolButton* m_listView;
    QToolButton* m_up;

private:
    void OnListSelection();
    bool m_initialised = false;
};

// Page 3 (154): a table or a named view.
class CDbasePage3 : public CDbasePage {
    Q_OBJECT
public:
    explicit CDbasePage3(CDataSourceSheet& sheet);
    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override { return 152; }
    void OnViews();

    QString m_viewName;
    QListWidget* m_tables;
    QCheckBox* m_excelHeader;
    QPushButton* m_views;
};

// Page 4 (155): the format of a delimited text file.
class CDbasePage4 : public CDbasePage {
    Q_OBJECT
public:
    explicit CDbasePage4(CDataSourceSheet& sheet);
    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override { return 152; }
    // Checks that radio and clears the other four; any but "other" empties
    // the character edit.
    void ChooseRadio(int id);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QMap<int, QRadioButton*> m_radios; // 1092 to 1096
    QLineEdit* m_other;                // 1055
    QComboBox* m_charSet;              // 1097
    QCheckBox* m_header;               // 1098
};

// Page 5 (156): the fields, the key field, and a text file's names and types.
class CDbasePage5 : public CDbasePage {
    Q_OBJECT
public:
    explicit CDbasePage5(CDataSourceSheet& sheet);
    void OnSetActive() override;
    int OnWizardNext() override;
    int OnWizardBack() override;
    bool OnWizardFinish() override;
    // The type words of a text file's columns, as SCHEMA.INI writes them.
    static const QStringList& TypeWords();

    bool m_lastPage = true;
    int m_current = -1;
    CListCtrlEx* m_fields; // 1099
    QLineEdit* m_fieldName; // 1129
    QComboBox* m_type;      // 1130
    QLabel* m_nameLabel;    // 1131
    QLabel* m_typeLabel;    // 1132

private:
    void MakeCurrent(int row);
    void TakeName();
    bool Apply();
    bool IsText() const;
    // A text file with a header line: its fields keep the names it gives them.
    bool NamedByFile() const;
};

// Page 6 (380): one field for the caller.
class CDbasePage6 : public CDbasePage {
    Q_OBJECT
public:
    explicit CDbasePage6(CDataSourceSheet& sheet);
    void OnSetActive() override;
    int OnWizardBack() override { return 156; }
    bool OnWizardFinish() override;
    QListWidget* m_fields; // 1099
};

// Runs the wizard on the link: Finish makes it an outside source (mode 0)
// and remembers its path; Cancel puts the link back as it was.
bool RunDataSourceWizardDialog(QWidget* parent, CDatabaseLink& link, bool askField, QString* field);

// Installs the wizard and the properties dialog in the link and in the
// variables' pages.
void InstallDataSourceDialogs();
