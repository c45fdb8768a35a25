#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QRadioButton;

// What else goes into a zip export beside the labels (template 310): where
// the pictures and the database go in the archive, the text source's schema
// file and the shared stores. It lives as long as the export dialog, which
// sets the two "included" members from its check boxes before it opens it.
class CZipExportOptions : public QDialog
{
    Q_OBJECT
public:
    explicit CZipExportOptions(QWidget* parent = nullptr);

    // IDOK or IDCANCEL; OK takes the controls into the members, unless a
    // sub-folder name chosen cannot be used, which is reported.
    int DoModal();
    void OnInitDialog();
    void accept() override;

    // The sub-folder inside the archive without backslashes; empty for the root.
    QString PictureFolder() const { return ArchiveFolder(m_picturePlacement, m_pictureFolder); }
    QString DatabaseFolder() const { return ArchiveFolder(m_databasePlacement, m_databaseFolder); }
    static QString ArchiveFolder(int placement, const QString& folder);
    // The reference a label copy stores before a packed file's name: ".\" or
    // ".\folder\".
    static QString ReferencePrefix(const QString& folder);
    // Whether the zip import takes files in that sub-folder (typed as it is,
    // backslashes and all): no absolute name, drive or "..".
    static bool IsUsableFolder(const QString& folder);

    QRadioButton* Radio(int id) const;
    QLineEdit* PictureFolderEdit() const { return m_pictureEdit; }
    QLineEdit* DatabaseFolderEdit() const { return m_databaseEdit; }
    QCheckBox* Check(int id) const;

    bool m_picturesIncluded = false;
    int m_picturePlacement = 0; // radios 1475 root, 1476 sub-folder
    QString m_pictureFolder; // edit 1477
    bool m_databaseIncluded = false;
    int m_databasePlacement = 0; // radios 1478 root, 1479 sub-folder
    QString m_databaseFolder; // edit 1480
    bool m_schemaFile = false; // check 1483
    bool m_userStock = false; // check 1136
    bool m_scripts = false; // check 1361
    bool m_barcodeStyles = false; // check 1484
    bool m_filters = false; // check 1271
    bool m_serialNumbers = false; // check 1292

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnPlacement(int id);

    bool m_initialised = false;
    QRadioButton* m_pictureRoot = nullptr;
    QRadioButton* m_pictureSub = nullptr;
    QLineEdit* m_pictureEdit = nullptr;
    QRadioButton* m_databaseRoot = nullptr;
    QRadioButton* m_databaseSub = nullptr;
    QLineEdit* m_databaseEdit = nullptr;
    QCheckBox* m_schema = nullptr;
    QCheckBox* m_stock = nullptr;
    QCheckBox* m_scriptStore = nullptr;
    QCheckBox* m_styles = nullptr;
    QCheckBox* m_filterList = nullptr;
    QCheckBox* m_serials = nullptr;
};
