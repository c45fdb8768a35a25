#pragma once

class QLabel;
class QWidget;

// Captions with a mnemonic ("&Step:") work only with a field to give the
// focus to: without one Qt draws the "&" as it is and Alt and the letter do
// nothing. Every caption of the window whose text has a mnemonic and that has
// no field yet gets the control it stands before: right of it in its row (or
// under it), its form row's field, the next control of its box, or else the
// next control of the tab order. Called once the window's controls are laid out.
void GiveCaptionsTheirFields(QWidget* window);

// Whether the caption's text shows a mnemonic ("&&" is a plain "&").
bool HasMnemonic(const QLabel* caption);

// Gives the captions of every window, and of every page of a tab or page
// stack, their fields when it is shown, once its event's own handling (which
// may build a page's controls) is over. The program installs it at start.
void InstallCaptionBuddies();
