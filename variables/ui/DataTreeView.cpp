// The dependency graph shown in a tree control, which needs the widgets.
#include "variables/DataTree.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

QTreeWidgetItem* CDataNode::InsertIntoTree(QTreeWidget* tree, QTreeWidgetItem* parent) const
{
    auto* item = new QTreeWidgetItem(QStringList{GetName()});
    item->setData(0, Qt::UserRole, m_kind);
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
    for (const CDataNode* d : m_dependants)
        d->InsertIntoTree(tree, item);
    return item;
}

void CDataTree::FillTreeCtrl(QTreeWidget* tree) const
{
    for (const CDataNode* root : GetRoots())
        root->InsertIntoTree(tree, nullptr);
}
