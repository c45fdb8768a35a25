/*
 * Gives two-page property forms their common frame: a tab strip in a scroll area, with only the
 * active page enabled. A derived form calls SetPages once its pages exist; OnInitialUpdate then
 * fills them through FillPages. After that the tab's signals disable the page being left and
 * enable and refresh the one being shown.
 */
#include "design/TabbedElementView.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "design/Tab.h"
#include "model/ElementList.h"
#include "platform/Help.h"

CFormPage::CFormPage(int helpTopic, QWidget* parent)
    : QWidget(parent)
    , m_helpTopic(helpTopic)
{
}

void CFormPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(m_helpTopic);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CFormPage::RenameElement(CElement* element, const QString& text)
{
    if (!element || text.isEmpty())
        return false;
    // The check trims its own copy.
    QString name = text;
    // The check may change the name it is given, so the element gets that copy and not the text as
    // typed.
    if (!g_ElementList.CheckElementName(element, name))
        return false;
    element->m_name = name;
    return true;
}

CTabbedElementView::CTabbedElementView(int templateId, QWidget* parent)
    : CElementView(templateId, parent)
    , m_tab(new CTab(this))
{
    m_tab->setObjectName(QStringLiteral("1092"));
}

void CTabbedElementView::SetPages(
    QWidget* first, const QString& firstCaption, QWidget* second, const QString& secondCaption)
{
    m_tab->SetPages(first, firstCaption, second, secondCaption);
    // The form scrolls when the pane is lower than its taller page.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_tab);
    // With the horizontal bar switched off, a narrower area would cut the pages off, so room is
    // kept for the tab and a vertical bar.
    scroll->setMinimumWidth(m_tab->sizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    Grid()->addWidget(scroll, 0, 0);
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) {
        // Spare height goes to the grid with the scroll area instead of to the layout's last item.
        outer->setStretchFactor(Grid(), 1);
        outer->setStretch(outer->count() - 1, 0);
    }
    connect(m_tab, &CTab::ActiveTabChanging, this, &CTabbedElementView::OnTabChanging);
    connect(m_tab, &CTab::ActiveTabChanged, this, &CTabbedElementView::OnTabChanged);
    // Selecting the same element again takes the path of a tab change, which refreshes the visible
    // page.
    connect(m_tab, &CTab::Reselected, this, &CTabbedElementView::OnTabChanged);
}

void CTabbedElementView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    if (!FillPages())
        return;
    // The first page starts active; OnTabChanged enables this one when its tab is chosen.
    if (QWidget* second = m_tab->widget(1))
        second->setEnabled(false);
}

void CTabbedElementView::OnTabChanging(int oldIndex)
{
    if (QWidget* page = m_tab->widget(oldIndex))
        page->setEnabled(false);
}

void CTabbedElementView::OnTabChanged(int newIndex)
{
    QWidget* page = m_tab->widget(newIndex);
    if (!page)
        return;
    page->setEnabled(true);
    RefreshPage(newIndex);
}
