// The element list's combo and list box filling, which needs the widgets.
#include "model/ElementList.h"

#include <QComboBox>
#include <QListWidget>

int CElementList::FillCombo(QComboBox* combo, const QString& name) const
{
    combo->clear();
    combo->addItems(DataSourceNames());
    if (combo->count() == 0)
        return 0;
    const int found = combo->findText(name, Qt::MatchFixedString);
    combo->setCurrentIndex(found >= 0 ? found : 0);
    return combo->count();
}

int CElementList::FillList(QListWidget* list) const
{
    list->clear();
    list->addItems(DataSourceNames());
    return list->count();
}
