#pragma once

#include <QString>

class QLabel;
class QWidget;

// Captions with a mnemonic ("&Step:") work only with a field to give the
// focus to: without one Qt draws the "&" as it is and Alt and the letter do
// nothing. Every caption of the widget whose text has a mnemonic and that has
// no field yet gets the control it stands before: right of it in its row (or
// under it), its form row's field, or the next control of its box. A button
// is never a caption's field (the letter would press it); a caption without a
// field loses its letter. Then no two controls of the widget's window keep
// the same letter (see GiveControlsOwnLetters). Called once the window's
// controls are laid out.
void GiveCaptionsTheirFields(QWidget* widget);

// Within the window, each letter moves to one control only. Every control
// whose letter no control before it has keeps it: the menu bar's first, then
// tabs, captions, group boxes and buttons, each in the order it was made.
// Each later control that shares a letter then gets the first letter of its
// own text that is left, or none. Pages of a page stack that are not shown
// do not count.
void GiveControlsOwnLetters(QWidget* window);

// Whether the caption's text shows a mnemonic ("&&" is a plain "&"). A
// label set to plain text is no caption: its text stays as it stands.
bool HasMnemonic(const QLabel* caption);

// The letter (lower case) that the text's mnemonic stands on; a null
// character when it has none.
QChar MnemonicLetter(const QString& text);

// Gives the captions of every window, of every page of a tab or page stack
// and of every form shown in a scroll area their fields when it is shown,
// once its event's own handling (which may build a page's controls) is over.
// The program installs it at start.
void InstallCaptionBuddies();
