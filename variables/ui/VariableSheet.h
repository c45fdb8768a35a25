#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
class QStackedWidget;
class QTabWidget;
class CVariable;
class CVariableSheet;

// One page of a variable's property sheet or new-variable wizard. It works on
// the variable it was made for and writes its settings into it when left.
class CVariablePage : public QWidget {
    Q_OBJECT
public:
    CVariablePage(const QString& caption, QWidget* parent = nullptr) : QWidget(parent), m_caption(caption) {}
    QString Caption() const { return m_caption; }
    // The page becomes the shown one (a wizard page sets the buttons here).
    virtual void OnSetActive() {}
    // The page is about to be left by Next, OK, Finish or another tab; false
    // keeps the operator on it.
    virtual bool OnKillActive() { return true; }
    CVariableSheet* Sheet() const;

private:
    QString m_caption;
};

// The property sheet of a variable: tabs with OK and Cancel and no Apply, or
// in wizard mode one page at a time with Back, Next, Finish and Cancel.
class CVariableSheet : public QDialog {
    Q_OBJECT
public:
    enum WizardButton { kBack = 1, kNext = 2, kFinish = 4 };

    // An empty title makes a wizard.
    CVariableSheet(QWidget* parent, const QString& title);
    bool IsWizard() const { return m_stack != nullptr; }
    void AddPage(CVariablePage* page);
    // Which of Back, Next and Finish a wizard page offers.
    void SetWizardButtons(int buttons);
    int PageCount() const { return int(m_pages.size()); }
    int CurrentPage() const { return m_current; }

    void accept() override;
    void Back();
    void Next();

    QPushButton* m_backButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_finishButton = nullptr;

private:
    void ShowPage(int index);
    void OnTabChanged(int index);

    QTabWidget* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::vector<CVariablePage*> m_pages;
    int m_current = -1;
    bool m_switching = false;
};

// Lets the variables open their sheets and dialogs.
void InstallVariableDialogs();

// The pages of one kind's sheet, made for the variable they edit. A kind
// whose pages are not set has no sheet: its wizard and properties answer Cancel.
using VariablePageFactory = std::function<std::vector<CVariablePage*>(CVariable& variable)>;
void SetVariablePages(int type, VariablePageFactory factory);
// Opens the sheet of the variable's kind (or of the kind given: the kinds of
// macro script share its page) over parent; true on OK or Finish. With a page
// number (from 1) the sheet holds only that page of the kind's pages; the
// others are not shown.
bool RunVariableSheet(QWidget* parent, CVariable& variable, const QString& title, int pageType = -1, int page = 0);
