// The variable list's combo box filling, which needs the widgets.
#include "variables/VariableList.h"

#include <QComboBox>

int CVariableList::FillCombo(QComboBox* combo, int type, const QString& name) const
{
    combo->clear();
    for (const auto& v : m_items)
        if (v->GetType() == type)
            combo->addItem(v->GetName());
    if (combo->count() == 0)
        return 0;
    const int found = combo->findText(name, Qt::MatchStartsWith);
    combo->setCurrentIndex(found >= 0 ? found : 0);
    return combo->count();
}
