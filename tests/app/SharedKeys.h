/*
 * Collects each enabled action and shortcut of a window together with the part of the window where
 * its keys work, then compares the entries in pairs. Two entries clash when they have the same key
 * sequence, different owners and overlapping areas. The result holds one line of text per clash
 * and is empty when the keys are distinct. The actions are held in a set of pointers, so the order
 * of the lines is not fixed and a caller should not depend on it.
 */
#pragma once

#include <QAction>
#include <QShortcut>
#include <QWidget>

#include <set>
#include <string>
#include <vector>

// The keys of a window that two enabled commands or shortcuts would both
// answer at once, each with what shares it: Qt then runs neither of them and
// only reports an ambiguous shortcut.
inline std::vector<std::string> SharedKeys(QWidget* window)
{
    struct Use {
        QKeySequence key;
        const QObject* owner;
        const QWidget* widget; // none: the whole window
    };
    std::vector<Use> uses;
    std::set<QAction*> actions;
    for (QAction* action : window->findChildren<QAction*>())
        actions.insert(action);
    // findChildren leaves out the window itself, and an action may be attached to a widget without
    // being a child of this window, so the attached actions are gathered as well. The set drops
    // those found twice.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets << window;
    for (QWidget* widget : widgets)
        for (QAction* action : widget->actions())
            actions.insert(action);
    for (QAction* action : actions) {
        if (!action->isEnabled())
            continue;
        const Qt::ShortcutContext context = action->shortcutContext();
        const bool whole = context == Qt::WindowShortcut || context == Qt::ApplicationShortcut;
        for (const QKeySequence& key : action->shortcuts()) {
            if (whole) {
                uses.push_back({ key, action, nullptr });
                continue;
            }
            // A key limited to a widget gets one entry per widget that carries the action. These
            // entries share an owner, so they never clash with each other.
            for (QObject* object : action->associatedObjects())
                if (auto* widget = qobject_cast<QWidget*>(object))
                    uses.push_back({ key, action, widget });
        }
    }
    for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        if (!shortcut->isEnabled())
            continue;
        const Qt::ShortcutContext context = shortcut->context();
        const bool whole = context == Qt::WindowShortcut || context == Qt::ApplicationShortcut;
        // A parent that is no widget gives null here, which counts as the whole window.
        for (const QKeySequence& key : shortcut->keys())
            uses.push_back({ key, shortcut, whole ? nullptr : qobject_cast<QWidget*>(shortcut->parent()) });
    }
    // Areas overlap if one is the whole window, both are the same widget, or one contains the
    // other; two sibling widgets may share a key.
    const auto overlap = [](const Use& a, const Use& b) {
        return !a.widget || !b.widget || a.widget == b.widget || a.widget->isAncestorOf(b.widget)
            || b.widget->isAncestorOf(a.widget);
    };
    const auto name = [](const QObject* owner) {
        if (const auto* action = qobject_cast<const QAction*>(owner))
            return (action->objectName().isEmpty() ? action->text() : action->objectName()).toStdString();
        return owner->objectName().toStdString() + "/" + owner->parent()->objectName().toStdString();
    };
    std::vector<std::string> shared;
    for (size_t i = 0; i < uses.size(); ++i)
        for (size_t j = i + 1; j < uses.size(); ++j)
            if (uses[i].key == uses[j].key && uses[i].owner != uses[j].owner && overlap(uses[i], uses[j]))
                shared.push_back(
                    uses[i].key.toString().toStdString() + ": " + name(uses[i].owner) + " and " + name(uses[j].owner));
    return shared;
}
