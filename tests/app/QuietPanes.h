#pragma once

#include "database/ui/DbaseCtrl.h"
#include "design/ElementView.h"
#include "model/Helpers.h"
#include "printing/Printer.h"
#include "printing/ui/DataCtrl.h"
#include "printing/ui/PrintView.h"

// The main window's right panes as the program installs them, for tests that
// open labels in it. A label whose printer or data is not here opens without
// a dialog of its own: what it says goes through the message seam.
inline void InstallQuietMainWindowPanes()
{
    CPrinterBase::SetSelectDriverDialog(nullptr);
    SetDatabaseErrorDialog(nullptr);
    InstallDesignForms();
    InstallPrintPane();
    InstallDataEntryPanel();
    InstallRecordNavigator();
}
