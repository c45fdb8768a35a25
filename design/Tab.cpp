/*
 * Turns the tab widget's single change signal into a pair carrying the old and the new index,
 * using m_active to remember the old one.
 */
#include "design/Tab.h"

#include <QTabBar>

CTab::CTab(QWidget* parent)
    : QTabWidget(parent)
{
    QFont bold = font();
    bold.setBold(true);
    tabBar()->setFont(bold);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_active == index)
            return;
        if (m_active >= 0)
            emit ActiveTabChanging(m_active);
        m_active = index;
        emit ActiveTabChanged(index);
    });
}

void CTab::SetPages(QWidget* first, const QString& firstCaption, QWidget* second, const QString& secondCaption)
{
    // Blocking also silences the constructor's handler, so m_active is set by hand below.
    const QSignalBlocker block(this);
    clear();
    addTab(first, firstCaption);
    addTab(second, secondCaption);
    setCurrentIndex(0);
    m_active = 0;
    first->setEnabled(true);
}

QRect CTab::PageArea() const
{
    return currentWidget() ? currentWidget()->geometry() : contentsRect();
}

void CTab::Reselect()
{
    emit Reselected(currentIndex());
}
