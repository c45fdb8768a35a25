#pragma once

#include "database/DatabaseLink.h"
#include "model/ElementList.h"
#include "printing/PrintRun.h"
#include "variables/DataTree.h"

// The pane as a run over records sees it: its data-entry panel puts each
// record's fields into the elements that show them.
struct RecordFieldsHost : CPrintRun::Host {
    void ShowRecord(bool) override
    {
        for (int i = 0; i < g_ElementList.GetCount(); ++i) {
            CElement* element = g_ElementList.GetAt(i);
            if (element->GetSourceKind() == kSourceDatabase)
                g_DataTree.SetInputValue(element, g_DatabaseLink.GetFieldText(element->GetSourceName()),
                    kSourceDatabase, element->GetSourceName(), 1);
        }
    }
};
