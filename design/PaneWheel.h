#pragma once

class QWidget;

// The wheel over a form of the right pane scrolls the pane. A list or a
// number field under the pointer takes the wheel only while it has the
// focus, as in the usual forms, and the wheel gives it none: turned to
// scroll past a number format, it must not choose another one.
void GuardPaneWheel(QWidget* form);
