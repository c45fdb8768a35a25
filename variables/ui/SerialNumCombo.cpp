// The serial-number store's combo box filling, which needs the widgets.
#include "variables/SerialNumStore.h"

#include <QComboBox>

int CSerialNumStore::FillCombo(QComboBox* combo, const QString& name) const
{
    combo->clear();
    if (m_counters.empty())
        return 0;
    for (const auto& [counterName, counter] : m_counters)
        combo->addItem(counterName);
    const int found = combo->findText(name, Qt::MatchStartsWith);
    combo->setCurrentIndex(found >= 0 ? found : 0);
    return combo->count();
}
