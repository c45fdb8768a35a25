#pragma once

#include <QDialog>

class QPushButton;
class CDatabaseLink;
class CRecordGrid;

// Shows every record of the label's data source, one column per field, and
// sorts the label's link by a column whose header is clicked. The caller
// opens the link's recordset before and closes it after.
class CDbaseView : public QDialog {
    Q_OBJECT
public:
    explicit CDbaseView(QWidget* parent = nullptr, CDatabaseLink* link = nullptr);

    CRecordGrid* Grid() const { return m_grid; }
    QPushButton* OkButton() const { return m_ok; }

    // Columns from the link's recordset, then the rows.
    void BuildGrid();
    void OnHeaderClicked(int column);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Layout();

    CDatabaseLink& m_link;
    CRecordGrid* m_grid;
    QPushButton* m_ok;
    bool m_initialised = false;
};
