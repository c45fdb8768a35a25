#include "variables/DataTree.h"

CDataTree g_DataTree;

void CDataTree::AddElement(CElement*, int) {}
void CDataTree::RemoveElement(CElement*) {}
void CDataTree::RemoveAll() {}
bool CDataTree::Rebuild() { return true; }
void CDataTree::PropagateElement(CElement*) {}
void CDataTree::UpdateVariable(CVariable*, const QString&) {}
