#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CDataSourcePanel;
class CDesignView;
class CMainFrame;
class CSignData;
class QComboBox;
class QLineEdit;
class QTemporaryDir;
class QWidget;

// Set-up that the design tests share.

// Shows a canvas of the given size and gives it its first update, as the
// frame does when a label opens.
void ShowCanvas(CDesignView& view, int width, int height);
// A main frame on the document, shown at the given size, its canvas updated.
std::unique_ptr<CMainFrame> ShowFrame(CSignData& document, int width, int height);

// A black picture of the size (pixels) saved in the folder under the name; its path.
QString BlackPictureFile(const QTemporaryDir& dir, const QString& name, int width, int height);

// Runs the function on the next modal dialog once it is open.
void WhenOpen(std::function<void(QWidget*)> act);
// Runs the function once the next popup, or else modal dialog, is open.
void WhenPopupOrModalOpen(std::function<void(QWidget*)> act);

// Shows a form for the element as the frame does (element set, initial
// update) and waits until its window is active.
template <class Form, class Element> void OpenForm(Form* form, Element* element)
{
    form->SetElement(element);
    form->OnInitialUpdate();
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
}
// Closes the form the test holds, then opens a new one of the kind for the
// element in its place.
template <class Form, class Held, class Element> Form* ReopenForm(std::unique_ptr<Held>& held, Element* element)
{
    held.reset();
    auto* form = new Form;
    held.reset(form);
    OpenForm(form, element);
    return form;
}

// The operator types over the field's text, keystroke by keystroke.
template <class Edit> void TypeOver(Edit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}
// The same, and an empty text empties the field with a backspace.
void TypeOverOrClear(QLineEdit* edit, const QString& text);
// The same, and Enter ends the entry: the form reads the field.
void EnterText(QLineEdit* edit, const QString& text);
// The operator picks an entry of a list.
void ChooseEntry(QComboBox* combo, int index);
// The operator picks the kind of data source in the panel's list.
void ChooseSourceKind(CDataSourcePanel* panel, int kind);

// The GS1 data editor's next answers: OK with these fields (application
// identifier and value), or Cancel. The mode of each call goes to modes.
void AnswerGS1Editor(std::vector<int>& modes, bool ok, std::vector<std::pair<int, QString>> fields);

// Writes the rows to a text table in the folder and opens it as the label's
// database, the first row naming the fields.
::testing::AssertionResult OpenTextTable(const QTemporaryDir& dir, const QByteArray& rows);
