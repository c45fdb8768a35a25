#include "variables/DataTree.h"

#include <new>
#include <set>

#include "database/DatabaseLink.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/MessageBox.h"
#include "variables/VariableList.h"

CDataTree g_DataTree;

namespace {
// A warning whose numbered text takes the object's name.
void WarnWithName(int stringId, const QString& name)
{
    ShowMessage({stringId, FormatResString(stringId, {name}), MB_OK | MB_ICONWARNING, stringId});
}

// The type as two digits at least ("%02d"), then the name, in upper case.
// Every label's values pass through here, so no formatter is run.
QString VariableKey(int type, const QString& name)
{
    QString key = type >= 0 && type < 10 ? QString(QLatin1Char('0')) + QLatin1Char(char('0' + type))
                                         : QString::number(type);
    key += name;
    return key.toUpper();
}
}

CDataTree::~CDataTree() = default;

// ---- keys and lookups

QString CDataTree::MakeElementKey(const CElement* element, const QString& name)
{
    return (name.isEmpty() ? element->GetName() : name).toUpper();
}

QString CDataTree::MakeVariableKey(const CVariable* variable, const QString& name)
{
    return VariableKey(variable->GetType(), name.isEmpty() ? variable->GetName() : name);
}

CDataNode* CDataTree::FindKey(const QString& key) const
{
    const auto it = m_nodes.find(key);
    return it == m_nodes.end() ? nullptr : it->second.get();
}

CDataNode* CDataTree::FindSource(int sourceKind, const QString& sourceName) const
{
    if (sourceKind == kSourceElement)
        return FindKey(sourceName.toUpper());
    const int type = SourceKindToType(sourceKind);
    return type == kTypeNone ? nullptr : FindKey(VariableKey(type, sourceName));
}

CDataNode* CDataTree::FindElementNode(const CElement* element, const QString& name) const
{
    return element ? FindKey(MakeElementKey(element, name)) : nullptr;
}

CDataNode* CDataTree::FindVariableNode(const CVariable* variable, const QString& name) const
{
    return variable ? FindKey(MakeVariableKey(variable, name)) : nullptr;
}

CDataNode* CDataTree::FindNode(const CObject* object) const
{
    if (const CElement* e = DynamicDowncast<CElement>(object); e && g_ElementList.Contains(e))
        return FindElementNode(e);
    if (const CVariable* v = DynamicDowncast<CVariable>(object); v && g_VariableList.Contains(v))
        return FindVariableNode(v);
    return nullptr;
}

// ---- building and removing

CDataNode* CDataTree::Insert(const QString& key, std::unique_ptr<CDataNode> node)
{
    CDataNode* raw = node.get();
    m_nodes.emplace(key, std::move(node));
    return raw;
}

// Enters the node of an element or a variable under its key, unless one is
// there, and links it when asked.
template <class T>
CDataNode* CDataTree::AddObject(const QString& key, int kind, T* object, bool link)
{
    CDataNode* node = FindKey(key);
    if (!node) {
        try {
            node = Insert(key, std::make_unique<CDataNode>(kind, object));
        } catch (const std::bad_alloc&) {
            AppMessageBox(63000, MB_OK);
            return nullptr;
        }
        if (link)
            LinkDependantsOf(node);
    }
    if (link)
        LinkNode(node);
    return node;
}

CDataNode* CDataTree::AddElement(CElement* element, bool link)
{
    if (!element || element->GetSourceKind() == kSourceFixed)
        return nullptr;
    return AddObject(MakeElementKey(element), element->GetKind(), element, link);
}

CDataNode* CDataTree::AddVariable(CVariable* variable, bool link)
{
    if (!variable)
        return nullptr;
    return AddObject(MakeVariableKey(variable), variable->GetType(), variable, link);
}

void CDataTree::LinkNode(CDataNode* node)
{
    if (!node)
        return;
    UnlinkNode(node);
    std::vector<int> kinds;
    QStringList names;
    node->GetInputSources(kinds, names);
    for (size_t i = 0; i < kinds.size() && i < size_t(names.size()); ++i) {
        if (kinds[i] <= kSourceDatabase)
            continue;
        CDataNode* source = FindSource(kinds[i], names[qsizetype(i)]);
        if (!source)
            continue;
        // Every edit is checked before it is applied, but a file or an undo can
        // still bring a circle: such a link is never made, so no push can go
        // round for ever.
        if (source == node || source->HasAncestor(node)) {
            RefuseLink(node);
            if (node->IsElementNode())
                return;
            continue;
        }
        try {
            node->AddParent(source);
            source->AddChild(node);
        } catch (const std::bad_alloc&) {
            node->RemoveParent(source);
            AppMessageBox(63000, MB_OK);
        }
    }
}

// A node that comes back (an undone deletion or change) finds the nodes that
// name it as a source linked to it again, so that they go on taking its value.
void CDataTree::LinkDependantsOf(CDataNode* node)
{
    std::vector<CDataNode*> waiting;
    std::vector<int> kinds;
    QStringList names;
    for (const auto& [key, n] : m_nodes) {
        if (n.get() == node)
            continue;
        n->GetInputSources(kinds, names);
        for (size_t i = 0; i < kinds.size() && i < size_t(names.size()); ++i)
            if (kinds[i] > kSourceDatabase && FindSource(kinds[i], names[qsizetype(i)]) == node) {
                waiting.push_back(n.get());
                break;
            }
    }
    for (CDataNode* n : waiting)
        LinkNode(n);
}

void CDataTree::RefuseLink(CDataNode* node)
{
    if (CElement* element = node->GetElement()) {
        // The element takes its value from the keyboard instead, so that it still
        // feeds what depends on it and the label no longer holds the circle.
        element->SetDataSource(kSourceKeyboard, QString());
        WarnWithName(63088, element->GetName());
    } else {
        WarnWithName(63089, node->GetName());
    }
    // A label read from a file has changed: the document marks it modified for
    // these load states, and its other states have been acted on already.
    if (m_rebuilding && (g_LoadState == 0 || g_LoadState == 6 || g_LoadState == 7))
        g_LoadState = 3;
}

void CDataTree::UnlinkNode(CDataNode* node)
{
    if (!node)
        return;
    node->ClearSources();
    for (auto& [key, n] : m_nodes)
        n->RemoveChild(node);
}

void CDataTree::Delete(CDataNode* node)
{
    UnlinkNode(node);
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        if (it->second.get() == node) {
            it = m_nodes.erase(it);
            continue;
        }
        it->second->RemoveParent(node);
        ++it;
    }
}

// The node that holds the object goes, whatever key it is under now, so that
// no node is left pointing at an object that is about to be deleted.
void CDataTree::RemoveElement(CElement* element)
{
    for (const auto& [key, n] : m_nodes)
        if (n->GetElement() == element) {
            Delete(n.get());
            return;
        }
}

void CDataTree::RemoveVariable(CVariable* variable)
{
    for (const auto& [key, n] : m_nodes)
        if (n->GetVariable() == variable) {
            Delete(n.get());
            return;
        }
}

void CDataTree::RemoveAll() { m_nodes.clear(); }

bool CDataTree::Rebuild()
{
    RemoveAll();
    bool ok = true;
    for (const auto& e : g_ElementList)
        if (e->GetSourceKind() != kSourceFixed && !AddElement(e.get(), false))
            ok = false;
    for (const auto& v : g_VariableList)
        if (!AddVariable(v.get(), false))
            ok = false;

    // Variables link first and elements after them in drawing order: a circle
    // that runs through an element is then broken at an element, which can
    // take its value from the keyboard instead.
    m_rebuilding = true;
    std::set<CDataNode*> linked;
    auto link = [&](CDataNode* node) {
        if (node && linked.insert(node).second)
            LinkNode(node);
    };
    for (const auto& v : g_VariableList)
        link(FindVariableNode(v.get()));
    for (const auto& e : g_ElementList)
        link(FindElementNode(e.get()));
    std::vector<CDataNode*> rest;
    for (const auto& [key, n] : m_nodes)
        rest.push_back(n.get());
    for (CDataNode* n : rest)
        link(n);
    m_rebuilding = false;
    return ok;
}

// ---- pushing values

void CDataTree::PropagateElement(CElement* element)
{
    if (CDataNode* node = FindElementNode(element))
        node->Propagate();
}

void CDataTree::PropagateVariable(CVariable* variable)
{
    if (CDataNode* node = FindVariableNode(variable))
        node->Propagate();
}

void CDataTree::SetInputValue(CObject* object, const QString& value, int sourceKind, const QString& sourceName,
                              int refresh)
{
    if (CDataNode* node = FindNode(object))
        node->SetInputValue(value, sourceKind, sourceName, refresh);
}

// ---- questions

bool CDataTree::IsInputEnabled(const CObject* object) const
{
    const CDataNode* node = FindNode(object);
    return node && node->IsInputEnabled();
}

int CDataTree::IsVariableUsed(const CVariable* variable) const
{
    const CDataNode* node = FindVariableNode(variable);
    return node ? node->HasDescendant(nullptr) : 0;
}

bool CDataTree::IsOnlyUsedBy(const CVariable* variable, const CElement* element) const
{
    const CDataNode* vn = FindVariableNode(variable);
    const CDataNode* en = FindElementNode(element);
    return vn && en && vn->HasDescendant(en) && vn->HasDescendant(nullptr) == 1;
}

bool CDataTree::CanDeleteElement(const CElement* element) const
{
    const CDataNode* node = FindElementNode(element);
    if (node && node->HasDescendant(nullptr)) {
        WarnWithName(63093, element->GetName());
        return false;
    }
    return true;
}

// ---- editing checks

bool CDataTree::CheckElementSource(const CElement* element, const QString& name) const
{
    const int kind = element->GetSourceKind();
    const CDataNode* node = FindElementNode(element, name);
    if (!node) {
        // Without a node nothing takes data from the element yet; only naming
        // itself would close a circle.
        if (kind == kSourceElement && element->GetSourceName().compare(element->GetName(), Qt::CaseInsensitive) == 0) {
            AppMessageBox(63087, MB_OK | MB_ICONWARNING);
            return false;
        }
        return true;
    }
    if (kind == kSourceFixed && node->HasDescendant(nullptr)) {
        AppMessageBox(63083, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (kind <= kSourceDatabase)
        return true;
    const CDataNode* source = FindSource(kind, element->GetSourceName());
    if (source && (source == node || source->HasAncestor(node))) {
        AppMessageBox(63087, MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

bool CDataTree::CheckVariableSources(const CVariable* variable) const
{
    const CDataNode* node = FindVariableNode(variable);
    if (!node)
        return true;
    std::vector<int> kinds;
    QStringList names;
    variable->GetInputSources(kinds, names);
    for (size_t i = 0; i < kinds.size() && i < size_t(names.size()); ++i) {
        const CDataNode* source = FindSource(kinds[i], names[qsizetype(i)]);
        if (source && (source == node || source->HasAncestor(node))) {
            AppMessageBox(63087, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    return true;
}

// ---- renaming

void CDataTree::MoveKey(CDataNode* node, const QString& from, const QString& to)
{
    if (from == to || FindKey(to))
        return;
    auto it = m_nodes.find(from);
    if (it == m_nodes.end() || it->second.get() != node)
        return;
    auto handle = m_nodes.extract(it);
    handle.key() = to;
    m_nodes.insert(std::move(handle));
}

void CDataTree::UpdateElement(CElement* element, const QString& previousName)
{
    const bool nameChanged = element->GetName() != previousName;
    const QString previousKey = MakeElementKey(element, previousName);
    CDataNode* node = FindKey(previousKey);
    if (node) {
        if (element->GetSourceKind() == kSourceFixed) {
            Delete(node);
            return;
        }
        if (nameChanged)
            MoveKey(node, previousKey, MakeElementKey(element));
    } else {
        if (element->GetSourceKind() == kSourceFixed)
            return;
        node = AddElement(element, false);
        if (!node)
            return;
    }
    LinkNode(node);
    if (!nameChanged)
        return;
    node->RenameSource(element->GetName());

    // An element whose source is a variable named like itself owns that
    // variable: the variable follows the element's new name.
    const int kind = element->GetSourceKind();
    if (kind >= kSourceOptionList && kind <= kSourceMacroScript && element->GetSourceName() == previousName) {
        if (CVariable* v = g_VariableList.FindVariable(kind + 5, previousName)) {
            v->SetName(element->GetName());
            UpdateVariable(v, previousName);
            // Its column in the element store follows the new name.
            const bool stored = v->GetType() == kTypeOptionList || (v->GetType() == kTypeDateTime && v->IsKeyboardInput());
            if (stored && g_DatabaseLink.m_mode == 1)
                g_DatabaseLink.RenameElementStore(previousName, element->GetName());
        }
    }
}

void CDataTree::UpdateVariable(CVariable* variable, const QString& previousName)
{
    const bool nameChanged = variable->GetName() != previousName;
    const QString previousKey = MakeVariableKey(variable, previousName);
    CDataNode* node = FindKey(previousKey);
    if (!node) {
        node = AddVariable(variable, false);
        if (!node)
            return;
    } else if (nameChanged) {
        MoveKey(node, previousKey, MakeVariableKey(variable));
    }
    LinkNode(node);
    if (nameChanged)
        node->RenameSource(variable->GetName());
}

// ---- showing

std::vector<CDataNode*> CDataTree::GetRoots() const
{
    std::vector<CDataNode*> roots;
    for (const auto& [key, n] : m_nodes)
        if (n->GetSources().empty())
            roots.push_back(n.get());
    return roots;
}

void CDataTree::HighlightDependants(const CObject* object, bool on)
{
    if (CDataNode* node = FindNode(object))
        node->Highlight(on);
}

void CDataTree::RefreshDependants(const CObject* object)
{
    if (CDataNode* node = FindNode(object))
        node->Refresh();
}
