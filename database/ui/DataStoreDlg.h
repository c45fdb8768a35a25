#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class CSignData;

// One row of the store dialog's grid: an element (its kind, 0 to 7) or a
// date-and-time variable (its type code), and a copy of its store-selection flag.
struct tagOBJECTITEM {
    int kind = 0;
    QString name;
    int selected = 1;
};

// The grid's rows: column 0 "Selection" (0 or 1), column 1 "Label".
class CObjectItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A value written into column 0 is read as a whole number.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void Append(const tagOBJECTITEM& item);
    void Toggle(int row);
    const std::vector<tagOBJECTITEM>& Rows() const { return m_rows; }

private:
    std::vector<tagOBJECTITEM> m_rows;
};

// Turns the label's element store on and off, and sets its key field and
// whether it keeps the copy quantity. Widgets carry their control numbers as
// object names.
class CDataStoreDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDataStoreDlg(CSignData& document, QWidget* parent = nullptr);

    // Opens, extends or closes the store as the controls say, then ends with OK.
    void accept() override;

    QCheckBox* StoreCheck() const { return m_store; }
    QLineEdit* StoreEdit() const { return m_name; }
    QPushButton* PathButton() const { return m_path; }
    QComboBox* KeyCombo() const { return m_key; }
    QCheckBox* CopyQtyCheck() const { return m_copyQty; }
    QPushButton* SaveAsButton() const { return m_saveAs; }
    QLabel* NoPathNote() const { return m_noPath; }
    QTableView* Grid() const { return m_grid; }
    CObjectItemModel* GridModel() const { return m_rows; }

private:
    void OnInitDialog();
    void OnStoreChanged(bool on);
    void OnTogglePath();
    void OnSaveAs();
    QString FullStorePath() const;
    QString ShortStorePath() const;

    CSignData& m_document;
    // The store name that OK opens while 1233 is read-only (1233 may show it shortened).
    QString m_storeName;
    QCheckBox* m_store;
    QLineEdit* m_name;
    QPushButton* m_path;
    QComboBox* m_key;
    QCheckBox* m_copyQty;
    QPushButton* m_saveAs;
    QLabel* m_noPath;
    QTableView* m_grid;
    CObjectItemModel* m_rows;
};

// Asks what to do with the values of a record being saved: write them into
// the current record (6), do not save (7) or add a new record (8, offered
// only with the allow-new flag); Esc or closing gives 2.
class COverwriteDlg : public QDialog {
    Q_OBJECT
public:
    explicit COverwriteDlg(QWidget* parent = nullptr);
    void OnInitDialog();
    int DoModal();
    void reject() override;

    QPushButton* Button(int id) const;

    int m_allowNew = 0;
};

// Installs COverwriteDlg as the record-overwrite question of the core.
void InstallOverwriteRecordDialog();
