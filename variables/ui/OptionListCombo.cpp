// The option list's box at the data-entry panel, which needs the widgets.
#include "variables/OptionList.h"

#include <QComboBox>

#include "database/ui/ListFill.h"

void COptionList::FillCombo(QComboBox* combo)
{
    combo->clear();
    if (HasDatabaseSource()) {
        // The records are read afresh, in the order of the link's own key field.
        m_link.OpenRecordset();
        tagLISTFILL fill = m_link.FillValueCombo(m_keyField);
        fill.selection = -1;
        ApplyListFill(combo, fill);
    } else {
        combo->addItems(m_keys);
    }
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}
