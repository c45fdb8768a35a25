#include "variables/ui/DataDialogs.h"

#include "model/ElementList.h"
#include "variables/DataTree.h"
#include "variables/ui/DataTreeDlg.h"
#include "variables/ui/EntryListDlg.h"

bool RunEntryOrderDialog(QWidget* owner)
{
    CEntryListDlg dialog(owner);
    return dialog.exec() == QDialog::Accepted;
}

void RunDataGraphDialog()
{
    CDataTreeDlg dialog(nullptr);
    dialog.exec();
}

bool CanRunEntryOrder() { return g_ElementList.HasDataSources(); }

bool CanRunDataGraph() { return g_DataTree.GetCount() > 0; }
