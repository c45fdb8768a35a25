#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class CPrintView;
class QAbstractButton;
class QComboBox;
class QKeyEvent;
class QWidget;

// Where the keys go in the print pane once the operator is done with one of
// its lists or buttons: back where the pane keeps them (CPrintView::
// FocusFirstLine), over records the search box, where a scanner types the
// next code and its Return. A list that kept them would take that code as
// typed letters (a printer's initials, digits onto the quantity) and its
// Return would print the record on screen; a button that kept them would
// swallow the code and its Return, and the parcel would get no label.
//
// A list gives the keys back once its choice is made: a click on an item of
// its popup, Return in the popup or on the closed list, a wheel turn; and
// once its popup closed with nothing chosen. Keys that step through a closed
// list keep them there, so that the keyboard chooses and Tab moves on. A
// Return in a list makes the list's choice and never prints, unless the list
// is where the pane keeps the keys (the search box, or the quantity of a
// label with nothing to type), where its Return prints. A button clicked
// gives the keys back once its command is done, also one that asked a
// question or opened a dialog; a button pressed from the keyboard keeps them,
// so that Tab goes on from there, unless its command asked a question or
// opened a dialog meanwhile. A command that puts the keys somewhere itself
// (a new record's first line) keeps them there.
class CPaneKeys : public QObject
{
public:
    explicit CPaneKeys(CPrintView* pane);
    // Every list and button of the pane's panels, once they are made; the
    // pane's own handlers of their choices and clicks run first.
    void WatchPanels();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchList(QComboBox* list);
    void WatchButton(QAbstractButton* button);
    // The list's popup closed, whether or not a choice was made in it.
    void PopupClosed(QComboBox* list);
    // A choice made or a command done by the pointer, or a command whose
    // window took the keys.
    void Done(QWidget* control);
    // The list's own Return (to the list, or to its text that took it),
    // then the keys go back.
    void ListReturn(QComboBox* list, QObject* receiver, QKeyEvent* key);
    // Whether the keys are on the control, also while a dialog in front of
    // the window has them for now.
    static bool HoldsKeys(const QWidget* control);

    CPrintView* m_pane;
    // A list's popup (its view and the view's viewport) and the list.
    QHash<const QObject*, QComboBox*> m_popups;
    // The text of a list one types into, and the list.
    QHash<const QObject*, QComboBox*> m_texts;
    // The frame a list's popup shows in, and the list.
    QHash<const QObject*, QComboBox*> m_frames;
    // The control the pointer, or Return in a popup, just chose with: its
    // choice or click that follows is finished.
    QPointer<QWidget> m_picked;
    // The button whose keys a window took, or held while a question or
    // dialog came in front of the window, since it was last pressed.
    QPointer<QWidget> m_interrupted;
    // A list's own Return is on its way.
    bool m_returning = false;
};
