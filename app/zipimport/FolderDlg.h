#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Makes a new folder below a given one (template 312). The caller sets the
// parent folder before showing it; after IDOK the name is the made folder's
// full path.
class CFolderDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CFolderDlg(QWidget* parent = nullptr);

    // IDOK or IDCANCEL.
    int DoModal();
    void SetParentFolder(const QString& folder) { m_parent = folder; }
    QString GetParentFolder() const { return m_parent; }
    void SetName(const QString& name) { m_name = name; }
    QString GetName() const { return m_name; }

    // The folder to make: a name that begins with "/" is a full path; any
    // other is joined to the parent with one separator.
    static QString TargetFolder(const QString& parent, const QString& name);

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_parent;
    QString m_name;
    QLineEdit* m_parentEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
};
