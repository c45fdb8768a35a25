#pragma once

#include <QTabWidget>

// The tab strip of the tabbed property forms: two captioned tabs whose pages
// the form owns, the page area, the active index, and word to the form before
// and after the active tab changes.
class CTab : public QTabWidget
{
    Q_OBJECT
public:
    explicit CTab(QWidget* parent = nullptr);

    // The two pages with their captions; afterwards the first is active and
    // showing, the second hidden.
    void SetPages(QWidget* first, const QString& firstCaption, QWidget* second, const QString& secondCaption);
    // The area the pages take, in the control's client pixels.
    QRect PageArea() const;
    int ActiveTab() const { return currentIndex(); }
    // The element of the form was selected again: the form refreshes the
    // page that shows.
    void Reselect();

signals:
    // Before the change the old page is hidden and disabled; after it the new
    // one is shown, enabled and refreshed from the element.
    void ActiveTabChanging(int oldIndex);
    void ActiveTabChanged(int newIndex);
    void Reselected(int index);

private:
    int m_active = -1;
};
