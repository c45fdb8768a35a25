#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

#include "variables/DataNode.h"

class CElement;
class CObject;
class CVariable;
class QTreeWidget;

// The dependency graph from data keys to the nodes of data-sourced elements and
// of variables. A changed value is pushed through it at once, depth first;
// circular sources are refused. Keys: an element's name, or "%02d%s" of a
// variable's type code and name, all in upper case.
class CDataTree {
public:
    CDataTree() = default;
    CDataTree(const CDataTree&) = delete;
    CDataTree& operator=(const CDataTree&) = delete;
    ~CDataTree();

    // Building and removing. The Add operations answer the node under the
    // object's key (created when absent), or none.
    CDataNode* AddElement(CElement* element, bool link);
    CDataNode* AddVariable(CVariable* variable, bool link);
    void LinkNode(CDataNode* node);
    void UnlinkNode(CDataNode* node);
    void RemoveElement(CElement* element);
    void RemoveVariable(CVariable* variable);
    void RemoveAll();
    bool Rebuild();

    // Lookups; an empty name means the object's own.
    static QString MakeElementKey(const CElement* element, const QString& name = QString());
    static QString MakeVariableKey(const CVariable* variable, const QString& name = QString());
    CDataNode* FindSource(int sourceKind, const QString& sourceName) const;
    CDataNode* FindElementNode(const CElement* element, const QString& name = QString()) const;
    CDataNode* FindVariableNode(const CVariable* variable, const QString& name = QString()) const;
    CDataNode* FindNode(const CObject* object) const;

    // Pushing values.
    void PropagateElement(CElement* element);
    void PropagateVariable(CVariable* variable);
    void SetInputValue(CObject* object, const QString& value, int sourceKind, const QString& sourceName, int refresh);

    // Questions.
    bool IsInputEnabled(const CObject* object) const;
    int IsVariableUsed(const CVariable* variable) const;
    bool IsOnlyUsedBy(const CVariable* variable, const CElement* element) const;
    bool CanDeleteElement(const CElement* element) const;

    // Editing checks, before a change is applied.
    bool CheckElementSource(const CElement* element, const QString& name = QString()) const;
    bool CheckVariableSources(const CVariable* variable) const;

    // Renaming, after a change has been applied.
    void UpdateElement(CElement* element, const QString& previousName);
    void UpdateVariable(CVariable* variable, const QString& previousName);

    // Showing.
    std::vector<CDataNode*> GetRoots() const;
    // Every node without sources at the top level, its dependants under it.
    // (Built with the widgets.)
    void FillTreeCtrl(QTreeWidget* tree) const;
    void HighlightDependants(const CObject* object, bool on);
    void RefreshDependants(const CObject* object);

    int GetCount() const { return int(m_nodes.size()); }

private:
    CDataNode* FindKey(const QString& key) const;
    CDataNode* Insert(const QString& key, std::unique_ptr<CDataNode> node);
    template <class T>
    CDataNode* AddObject(const QString& key, int kind, T* object, bool link);
    void Delete(CDataNode* node);
    // Moves the node from one key to another; it stays where it was when the
    // new key already belongs to another node.
    void MoveKey(CDataNode* node, const QString& from, const QString& to);
    // A link that would close a circle: an element loses its source, a variable
    // the input; the operator is told which.
    void RefuseLink(CDataNode* node);
    void LinkDependantsOf(CDataNode* node);

    std::map<QString, std::unique_ptr<CDataNode>> m_nodes;
    bool m_rebuilding = false;
    bool m_refusedWhileRebuilding = false;
};

extern CDataTree g_DataTree;
