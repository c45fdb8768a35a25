#pragma once

class QWidget;

// The design view's data commands. The entry-order dialog (over its owner)
// answers true on OK, when the label has changed; the data graph has no owner
// and changes nothing.
bool RunEntryOrderDialog(QWidget* owner);
void RunDataGraphDialog();
// When each command is available: any element with a data source; any node
// in the dependency graph.
bool CanRunEntryOrder();
bool CanRunDataGraph();
