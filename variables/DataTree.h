#pragma once

#include <QString>

class CElement;
class CVariable;

// The dependency graph from data names to the elements and variables that use
// them.
class CDataTree {
public:
    void AddElement(CElement* element, int flag);
    void RemoveElement(CElement* element);
    void RemoveAll();
    bool Rebuild();
    void PropagateElement(CElement* element);
    void UpdateVariable(CVariable* variable, const QString& name);
};

extern CDataTree g_DataTree;
