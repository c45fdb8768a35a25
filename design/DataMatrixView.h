#pragma once

#include <QString>

#include <vector>

#include "design/TwoDCodeView.h"

class CDataMatrix;
class CUccEanData;
class QComboBox;
class QLabel;
class QPushButton;

// One entry of a Data Matrix size list.
struct DataMatrixSize {
    QString text;
    int rows;
    int columns;
};

// The Data Matrix form (template 442): the shared two-dimensional page with
// the error-correction level (1465), the format ID (1162), the symbol size
// (1466) and the module size (1126).
class CDataMatrixView : public CTwoDCodeView
{
    Q_OBJECT
public:
    explicit CDataMatrixView(QWidget* parent = nullptr);

    // The ECC types of the level entries 0 to 5 (ECC 000 to ECC 200).
    static int EccTypeOfEntry(int entry);
    // The level entry of an ECC type; -1 for a type outside the list.
    static int EntryOfEccType(int eccType);
    // The sizes of a level's table: ECC 200 (entry 5) or the older levels;
    // each begins with "Auto (smallest)" for 0 rows and 0 columns.
    static std::vector<DataMatrixSize> SizeTable(bool ecc200);

    QComboBox* m_levelList; // 1465
    QComboBox* m_formatList; // 1162
    QComboBox* m_sizeList; // 1466
    QComboBox* m_moduleSizeBox; // 1126

protected:
    CDataMatrixView(int templateId, bool withData, QWidget* parent);

    void FillSymbolSettings() override;
    void ApplySymbolSettings() override;
    // The entries of the module-size list.
    virtual QStringList ModuleSizeEntries() const;

    CDataMatrix* Symbol() const;

private:
    void Build();
    void FillSizes(bool ecc200);
    void ShowAutoFormat(bool on);
    void OnLevel(int entry);
    void OnModuleSizeChosen(int index);

    double m_moduleSize = 0;
    int m_level = -1;
    bool m_ecc200Sizes = false;
};

// The GS1 Data Matrix form (template 463): the Data Matrix settings, the
// GS1 data variable's name (1001) with new (1137) and edit (1004) buttons in
// place of the data and its source, and a module-size list of four sizes.
class CGS1DMatrixView : public CDataMatrixView
{
    Q_OBJECT
public:
    explicit CGS1DMatrixView(QWidget* parent = nullptr);

    // Makes a GS1 data variable through its dialog and feeds the element
    // from it; a cancelled dialog leaves no variable.
    void NewGs1Data();
    // Edits the element's GS1 data variable, when it has one.
    void EditGs1Data();

    QLabel* m_sourceCaption; // 1001
    QPushButton* m_newButton; // 1137
    QPushButton* m_editButton; // 1004

protected:
    void FillSymbolSettings() override;
    QStringList ModuleSizeEntries() const override;

private:
    CUccEanData* Variable() const;
};
