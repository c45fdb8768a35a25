#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class QKeyEvent;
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
    // The wizard page that Next leads to (index in the sheet), -1 for the
    // following one; asked after the page agreed to be left.
    virtual int NextPage() { return -1; }
    // The sheet ended with OK or Finish: what must wait for that (a counter's
    // value in the store) is done here.
    virtual void OnSheetAccepted() {}
    CVariableSheet* Sheet() const;
    static constexpr int kHelpContext = 98378;

protected:
    void keyPressEvent(QKeyEvent* event) override;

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
    CVariablePage* Page(int index) const { return m_pages[size_t(index)]; }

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
    std::vector<int> m_history; // the wizard pages Back returns to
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

class CDatabaseLink;
// The data-source wizard on a link, over parent; with askField it also asks
// for a field, which goes to field. True when it finished. The data-source
// dialogs install it; until then it answers Cancel.
using DataSourceWizard = std::function<bool(QWidget* parent, CDatabaseLink& link, bool askField, QString& field)>;
void SetDataSourceWizard(DataSourceWizard wizard);
bool RunDataSourceWizard(QWidget* parent, CDatabaseLink& link, bool askField, QString& field);
