#pragma once

class CPrinterBase;
class QComboBox;
class QListWidget;

// Fill a list or a combo box with the printer object's model names in the
// order of its model map and select the current model's entry (the first
// entry that begins with its name, ignoring case; none without a model).
void FillModelList(const CPrinterBase& printer, QListWidget* list);
void FillModelCombo(const CPrinterBase& printer, QComboBox* combo);
