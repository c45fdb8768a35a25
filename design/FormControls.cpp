#include "design/FormControls.h"

#include <QComboBox>

QComboBox* NumberedCombo(QWidget* parent, int id, const QStringList& entries, bool editable)
{
    auto* combo = Numbered(new QComboBox(parent), id);
    combo->setEditable(editable);
    combo->addItems(entries);
    return combo;
}
