// The script store's combo box filling, which needs the widgets.
#include "variables/ScriptStore.h"

#include <QComboBox>

int CScriptStore::FillCombo(QComboBox* combo, const QString& name) const
{
    combo->clear();
    for (const auto& [scriptName, source] : m_scripts)
        combo->addItem(scriptName);
    if (combo->count() == 0)
        return 0;
    const int found = combo->findText(name, Qt::MatchStartsWith);
    combo->setCurrentIndex(found);
    return combo->count();
}
