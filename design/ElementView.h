#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class CElement;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;

// The base of every form of the right pane: one form per element kind, and
// the settings pane when nothing is selected. A form is made for one
// template number (its object name is "pane<number>", each control's object
// name its own number), shows one element that it never owns (the element
// belongs to g_ElementList), and writes every edit of the operator straight
// into the element; there is no OK or Cancel. While the form shows, the
// undo history watches the element (CUndoCtrl::WatchElement): one Undo takes
// back all edits of one showing, and a showing without edits is no step.
//
// How a form is shown (CreateRightPane, the frame's factory): the form is
// made, SetElement gives it its element, OnInitialUpdate fills it. Later the
// canvas calls UpdatePosition on the form in the right pane after it moved,
// resized or turned the selection, and the design view calls
// UpdateLabelSettings after the stock, the printer, the label's orientation,
// the display unit or the whole label changed:
//
//     if (auto* view = qobject_cast<CElementView*>(frame->GetRightPane()))
//         view->UpdatePosition();
//
// A derived form puts its controls into Grid(), binds its numbers through a
// CFormFields (design/FormFields.h), and overrides what it shows.
class CElementView : public QWidget
{
    Q_OBJECT
public:
    explicit CElementView(int templateId, QWidget* parent = nullptr);

    int GetTemplateId() const { return m_templateId; }
    CElement* GetElement() const { return m_element; }
    void SetElement(CElement* element);
    // Whether the element shown is still on the label: a label opened over
    // the form takes its elements away before the form goes.
    bool ElementOnLabel() const;

    // Puts picture 363 into control 1098, the head of every form, and lets
    // the wheel scroll the form past its lists and number fields
    // (GuardPaneWheel). Forms call this first, then stop when they have no
    // element, then fill their fields and end with UpdatePosition.
    virtual void OnInitialUpdate();
    // Position, size and rotation fields from the element.
    virtual void UpdatePosition() { }
    // The data fields from the element (the text form's).
    virtual void UpdateContents() { }
    // The label and stock figures (the settings pane's).
    virtual void UpdateLabelSettings() { }

    // The rotation entries 0, 90, 180 and 270 degrees, by index.
    static QStringList RotationEntries();

protected:
    // The form's controls go here, below the picture.
    QGridLayout* Grid() const { return m_grid; }
    // A caption for a control, with the control's number as its object name
    // (0: no number).
    QLabel* AddCaption(int controlId, const QString& text);
    // A row of the grid: caption, field, and for a length the unit caption
    // ("mm" or "inches") under its control number.
    void AddRow(const QString& caption, QWidget* field, int unitCaptionId = 0);
    // The name field 1050: each edit of the operator renames the element when
    // the name is not empty and CElementList::CheckElementName accepts it
    // (that check shows its own message); otherwise the element keeps its name.
    QLineEdit* AddNameField();
    // The no-print check 1133: a click sets the element's no-print flag.
    QCheckBox* AddNoPrintField();
    // The name and no-print fields from the element.
    void ShowNameFields();
    // Renames the element; true when the name was taken. Forms whose element
    // has a data source re-key it after the base has renamed.
    virtual bool ApplyName(const QString& text);

    QLineEdit* m_nameEdit = nullptr;
    QCheckBox* m_noPrintCheck = nullptr;

private:
    int m_templateId;
    CElement* m_element = nullptr;
    // The element's identity: a later element may take its address.
    quint64 m_elementId = 0;
    QLabel* m_picture = nullptr;
    QGridLayout* m_grid = nullptr;
};

// Makes the widget of one right-pane template.
using RightPaneMaker = std::function<QWidget*(QWidget* parent)>;
// Each pane registers its template once at start (InstallDesignForms and the
// subsystems that own the other panes); a later registration replaces one.
void RegisterRightPane(int templateId, RightPaneMaker maker);
// The frame's factory: the registered pane of the template; a form gets its
// element and its initial update before the frame shows it. A template that
// nobody has registered gets a blank stand-in of a pane's width.
QWidget* CreateRightPane(int templateId, CElement* element, QWidget* parent);
// Registers the forms of the design folder, installs CreateRightPane as the
// frame's factory and the label properties dialog as the document's.
void InstallDesignForms();
