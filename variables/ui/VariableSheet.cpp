#include "variables/ui/VariableSheet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <map>

#include "variables/Calculation.h"
#include "variables/Combination.h"
#include "variables/DateTime.h"
#include "variables/IncNumber.h"
#include "variables/MacroScript.h"
#include "variables/OptionList.h"
#include "platform/Help.h"
#include "variables/ui/CalcDialog.h"
#include "variables/ui/CombDialog.h"
#include "variables/ui/DateTimePages.h"
#include "variables/ui/IncPages.h"
#include "variables/ui/OptionPages.h"
#include "variables/ui/ScriptPage.h"

CVariableSheet* CVariablePage::Sheet() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* sheet = qobject_cast<CVariableSheet*>(w))
            return sheet;
    return nullptr;
}

void CVariablePage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(kHelpContext);
        return;
    }
    QWidget::keyPressEvent(event);
}

CVariableSheet::CVariableSheet(QWidget* parent, const QString& title) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    if (title.isEmpty()) {
        m_stack = new QStackedWidget(this);
        layout->addWidget(m_stack);
        // The wizard's buttons in the order of the toolkit's own wizards
        // here: Back, Next or Finish, Cancel, on the right.
        auto* row = new QHBoxLayout;
        row->addStretch();
        m_backButton = new QPushButton(tr("< &Back"), this);
        m_nextButton = new QPushButton(tr("&Next >"), this);
        m_finishButton = new QPushButton(tr("&Finish"), this);
        auto* cancel = new QPushButton(tr("Cancel"), this);
        for (QPushButton* button : { m_backButton, m_nextButton, m_finishButton, cancel })
            row->addWidget(button);
        layout->addLayout(row);
        connect(m_backButton, &QPushButton::clicked, this, &CVariableSheet::Back);
        connect(m_nextButton, &QPushButton::clicked, this, &CVariableSheet::Next);
        connect(m_finishButton, &QPushButton::clicked, this, &CVariableSheet::accept);
        connect(cancel, &QPushButton::clicked, this, &CVariableSheet::reject);
    } else {
        setWindowTitle(title);
        m_tabs = new QTabWidget(this);
        layout->addWidget(m_tabs);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(m_tabs, &QTabWidget::currentChanged, this, &CVariableSheet::OnTabChanged);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &CVariableSheet::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &CVariableSheet::reject);
    }
}

void CVariableSheet::AddPage(CVariablePage* page)
{
    m_pages.push_back(page);
    m_switching = true;
    if (m_stack)
        m_stack->addWidget(page);
    else
        m_tabs->addTab(page, page->Caption());
    m_switching = false;
    if (m_current < 0)
        ShowPage(0);
}

void CVariableSheet::ShowPage(int index)
{
    m_current = index;
    m_switching = true;
    if (m_stack)
        m_stack->setCurrentIndex(index);
    else
        m_tabs->setCurrentIndex(index);
    m_switching = false;
    m_pages[size_t(index)]->OnSetActive();
    // A wizard's page opens with the focus on the step forward.
    if (m_stack) {
        QPushButton* forward = m_finishButton->isHidden() ? m_nextButton : m_finishButton;
        if (forward->isEnabled())
            forward->setFocus();
    }
}

void CVariableSheet::SetWizardButtons(int buttons)
{
    if (!m_stack)
        return;
    m_backButton->setEnabled(buttons & kBack);
    m_nextButton->setVisible(!(buttons & kFinish));
    m_nextButton->setEnabled(buttons & kNext);
    m_finishButton->setVisible(buttons & kFinish);
    // Enter goes to the step forward.
    (buttons & kFinish ? m_finishButton : m_nextButton)->setDefault(true);
}

void CVariableSheet::OnTabChanged(int index)
{
    if (m_switching || index == m_current || m_current < 0)
        return;
    if (!m_pages[size_t(m_current)]->OnKillActive()) {
        ShowPage(m_current);
        return;
    }
    ShowPage(index);
}

void CVariableSheet::Back()
{
    if (!m_history.empty()) {
        const int previous = m_history.back();
        m_history.pop_back();
        ShowPage(previous);
    } else if (m_current > 0) {
        ShowPage(m_current - 1);
    }
}

void CVariableSheet::Next()
{
    if (m_current < 0 || !m_pages[size_t(m_current)]->OnKillActive())
        return;
    int next = m_pages[size_t(m_current)]->NextPage();
    if (next < 0)
        next = m_current + 1;
    if (next >= PageCount() || next == m_current)
        return;
    m_history.push_back(m_current);
    ShowPage(next);
}

void CVariableSheet::accept()
{
    if (m_current >= 0 && !m_pages[size_t(m_current)]->OnKillActive())
        return;
    QDialog::accept();
}

namespace {
std::map<int, VariablePageFactory>& PageFactories()
{
    static std::map<int, VariablePageFactory> factories;
    return factories;
}
}

void SetVariablePages(int type, VariablePageFactory factory) { PageFactories()[type] = std::move(factory); }

bool RunVariableSheet(QWidget* parent, CVariable& variable, const QString& title, int pageType, int page)
{
    const auto found = PageFactories().find(pageType >= 0 ? pageType : variable.GetType());
    if (found == PageFactories().end() || !found->second)
        return false;
    CVariableSheet sheet(parent, title);
    std::vector<CVariablePage*> pages = found->second(variable);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (page <= 0 || size_t(page) == i + 1)
            sheet.AddPage(pages[i]);
        else
            delete pages[i];
    }
    if (sheet.PageCount() == 0)
        return false;
    if (sheet.exec() != QDialog::Accepted)
        return false;
    for (int i = 0; i < sheet.PageCount(); ++i)
        sheet.Page(i)->OnSheetAccepted();
    return true;
}

namespace {
DataSourceWizard& DataSourceWizardHook()
{
    static DataSourceWizard wizard;
    return wizard;
}
}

void SetDataSourceWizard(DataSourceWizard wizard) { DataSourceWizardHook() = std::move(wizard); }

bool RunDataSourceWizard(QWidget* parent, CDatabaseLink& link, bool askField, QString& field)
{
    return DataSourceWizardHook() && DataSourceWizardHook()(parent, link, askField, field);
}

void InstallVariableDialogs()
{
    // A kind's pages set before (by a test) stay.
    const auto install = [](int type, VariablePageFactory factory) {
        const auto found = PageFactories().find(type);
        if (found == PageFactories().end() || !found->second)
            SetVariablePages(type, std::move(factory));
    };
    install(kTypeIncNumber, MakeIncNumberPages);
    install(kTypeDateTime, MakeDateTimePages);
    install(kTypeOptionList, MakeOptionListPages);
    install(kTypeMacroScript, MakeScriptPages);
    CIncNumber::SetPropertySheet(
        [](QWidget* parent, CIncNumber& variable, const QString& title) { return RunVariableSheet(parent, variable, title); });
    CDateTime::SetPropertySheet(
        [](QWidget* parent, CDateTime& variable, const QString& title) { return RunVariableSheet(parent, variable, title); });
    // The option list's kind has five pages, in order; its properties show one of them.
    COptionList::SetPropertySheet([](QWidget* parent, COptionList& variable, const QString& title, int page) {
        return RunVariableSheet(parent, variable, title, -1, page);
    });
    CCalculation::SetDialog([](QWidget* parent, CCalculation& calculation) {
        CCalcDialog dialog(calculation, parent);
        return dialog.exec() == QDialog::Accepted;
    });
    CMacroScript::SetPropertySheet([](QWidget* parent, CMacroScript& variable, const QString& title) {
        return RunVariableSheet(parent, variable, title, kTypeMacroScript);
    });
    CCombination::SetDialog([](QWidget* parent, CCombination& variable) {
        CCombDialog dialog(variable, parent);
        return dialog.exec() == QDialog::Accepted;
    });
}
