#pragma once

#include <QWidget>

#include "design/ElementView.h"

class CElement;
class CTab;
class QKeyEvent;

// A page of a tabbed form: F1 opens the form's help topic.
class CFormPage : public QWidget
{
    Q_OBJECT
public:
    explicit CFormPage(int helpTopic, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Renames the element to the typed name when it is not empty and the
    // element list's check (which shows its own message) takes it; true when
    // renamed. The field keeps what was typed.
    static bool RenameElement(CElement* element, const QString& text);

private:
    int m_helpTopic;
};

// The shell of the tabbed forms (text, barcode, picture): the tab control
// 1092 with two pages in a scroll area. Only the page that shows is enabled;
// each showing of a page, and each reselection of the element, refreshes it
// from the element.
class CTabbedElementView : public CElementView
{
    Q_OBJECT
public:
    // Fills both pages and leaves the second disabled until it shows.
    void OnInitialUpdate() override;

    CTab* Tab() const { return m_tab; }

protected:
    CTabbedElementView(int templateId, QWidget* parent);

    // Puts the two pages into the tab control and the control into the form.
    void SetPages(QWidget* first, const QString& firstCaption, QWidget* second, const QString& secondCaption);
    // Fills both pages from the element; false when the form has no element
    // of its kind.
    virtual bool FillPages() = 0;
    // The page at the index shows again and is enabled: it refreshes.
    virtual void RefreshPage(int index) = 0;

private:
    void OnTabChanging(int oldIndex);
    void OnTabChanged(int newIndex);

    CTab* m_tab;
};

// A tabbed form of one element kind with its two pages, each filled by
// SetElement from the element (the kind's class must be complete where the
// form is declared).
template <class Element, class FirstPage, class SecondPage> class CTwoPageForm : public CTabbedElementView
{
public:
    FirstPage* Page1() const { return m_page1; }
    SecondPage* Page2() const { return m_page2; }

protected:
    CTwoPageForm(int templateId, QWidget* parent)
        : CTabbedElementView(templateId, parent)
        , m_page1(new FirstPage)
        , m_page2(new SecondPage)
    {
    }

    bool FillPages() override
    {
        auto* element = dynamic_cast<Element*>(GetElement());
        if (!element)
            return false;
        m_page1->SetElement(element);
        m_page2->SetElement(element);
        return true;
    }

    FirstPage* m_page1;
    SecondPage* m_page2;
};
