#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class CElement;
class CVariable;
class QTreeWidget;
class QTreeWidgetItem;

// One data-sourced element or one variable in the dependency graph, with the
// nodes it takes its data from and the nodes that take their data from it. The
// graph owns the nodes; a node does not own its object.
class CDataNode {
public:
    CDataNode(int kind, CElement* element);
    CDataNode(int kind, CVariable* variable);
    CDataNode(const CDataNode&) = delete;
    CDataNode& operator=(const CDataNode&) = delete;

    // The element's kind (0 to 7) or the variable's type code (8 to 16).
    int GetKind() const { return m_kind; }
    bool IsElementNode() const { return m_element != nullptr; }
    CElement* GetElement() const { return m_element; }
    CVariable* GetVariable() const { return m_variable; }
    // The object's name as its dependants see it.
    QString GetName() const;
    const std::vector<CDataNode*>& GetSources() const { return m_sources; }
    const std::vector<CDataNode*>& GetDependants() const { return m_dependants; }

    // Pushes the object's current value to its dependants, depth first.
    void Propagate();
    // Gives one input's value to the object and pushes its new value on.
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int refresh);

    // With no node, the number of direct dependants; with one, whether it is a
    // dependant or, depth first, a dependant's descendant.
    int HasDescendant(const CDataNode* node) const;
    bool HasAncestor(const CDataNode* node) const;
    int GetInputSources(std::vector<int>& kinds, QStringList& names) const;
    bool IsInputEnabled() const;

    // Inserts the node as the last child of the parent (or at the top level),
    // with its dependants under it; the item carries the node's kind for its
    // picture. (Built with the widgets.)
    QTreeWidgetItem* InsertIntoTree(QTreeWidget* tree, QTreeWidgetItem* parent) const;

    void Highlight(bool on);
    void Refresh();
    void RenameSource(const QString& name);

    void AddChild(CDataNode* node) { m_dependants.push_back(node); }
    void AddParent(CDataNode* node) { m_sources.push_back(node); }
    void RemoveChild(CDataNode* node);
    void RemoveParent(CDataNode* node);
    void ClearSources() { m_sources.clear(); }

private:
    // The (kind, name) under which the object's value reaches its dependants.
    int SourceKind() const;
    QString CurrentValue() const;
    void PushToDependants(const QString& value, int refresh);

    int m_kind;
    CElement* m_element = nullptr;
    CVariable* m_variable = nullptr;
    std::vector<CDataNode*> m_sources;
    std::vector<CDataNode*> m_dependants;
    // Set while this node is being served by a push, so that a push that comes
    // back to it ends there instead of going round for ever.
    bool m_serving = false;
};
