/*
 * Rebuilds a list or combo box from the printer's models; the entries go in first because the
 * selection is looked up among them.
 */
#include "printing/ui/ModelList.h"

#include <QComboBox>
#include <QListWidget>

#include "printing/Printer.h"

void FillModelList(const CPrinterBase& printer, QListWidget* list)
{
    list->clear();
    for (const auto& entry : printer.GetModels())
        list->addItem(entry.first);
    if (!printer.GetModel())
        return;
    const QList<QListWidgetItem*> found = list->findItems(printer.GetModelName(), Qt::MatchStartsWith);
    if (!found.isEmpty())
        list->setCurrentItem(found.first());
}

void FillModelCombo(const CPrinterBase& printer, QComboBox* combo)
{
    combo->clear();
    for (const auto& entry : printer.GetModels())
        combo->addItem(entry.first);
    // findText gives -1 when nothing matches, which clears the selection just as a missing model
    // does.
    combo->setCurrentIndex(printer.GetModel() ? combo->findText(printer.GetModelName(), Qt::MatchStartsWith) : -1);
}
