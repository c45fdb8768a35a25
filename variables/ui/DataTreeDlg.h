#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>

class QTreeWidget;

// The pictures of the data's node kinds, 16 pixels each: an element's kind (0
// to 7) or a variable's type code (8 to 16) is the index.
QList<QIcon> DataKindIcons();

// The dependency graph as a tree: each data source with the elements and
// variables that take their data from it, every item expanded. It changes
// nothing.
class CDataTreeDlg : public QDialog {
    Q_OBJECT
public:
    enum { IDD = 212 };
    explicit CDataTreeDlg(QWidget* parent = nullptr);

    QTreeWidget* m_tree;
};
